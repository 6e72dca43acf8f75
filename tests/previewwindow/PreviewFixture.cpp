/*
 * Runs one preview window against a ReceiverSimulator for the window tests. The constructor shows
 * a plain main window and hands it to the preview. start launches the simulator and points the
 * preview at its bind address. The mouse helpers send left-button events to the preview's native
 * window. received reads the simulator's text-channel message records back as raw bytes, and drain
 * sends a Home hint and waits for a message count, so it belongs after the gesture under test.
 */
#include "PreviewFixture.h"

#include "desktop_preview_toolbar.h"

#include <QLabel>
#include <QWindow>
#include <QtTest>

const QByteArray PreviewFixture::Back("KEYEVENT\r\n4\r\n");
const QByteArray PreviewFixture::Home("KEYEVENT\r\n3\r\n");

PreviewFixture::PreviewFixture()
{
    mainWindow.resize(200, 100);
    mainWindow.show();
    preview.setMainWindow(&mainWindow);
}

bool PreviewFixture::start(const QStringList &simArgs)
{
    sim = std::make_unique<ReceiverSimulator>();
    if (!sim->start(simArgs)) {
        // If the simulator fails to start, its output is logged, start returns false and the
        // preview is never started.
        qWarning("%s", qPrintable(sim->output()));
        return false;
    }
    preview.startPreview(sim->bindAddress());
    // Both waits must pass: the simulator must record a connect on its text channel, and the
    // preview window must be exposed.
    return sim->waitForRecords("text", "connect") && QTest::qWaitForWindowExposed(&preview);
}

QLabel *PreviewFixture::imageLabel() const
{
    return child<QLabel>("imageLabel");
}

QWindow *PreviewFixture::window()
{
    return preview.windowHandle();
}

void PreviewFixture::press(QPoint at)
{
    QTest::mousePress(window(), Qt::LeftButton, {}, at);
}

void PreviewFixture::release(QPoint at)
{
    QTest::mouseRelease(window(), Qt::LeftButton, {}, at);
}

void PreviewFixture::moveTo(QPoint at)
{
    QTest::qWait(20);
    QTest::mouseMove(window(), at);
}

QList<QByteArray> PreviewFixture::received() const
{
    QList<QByteArray> out;
    for (const QJsonObject &m : sim->records("text", "message"))
        out.append(ReceiverSimulator::raw(m));
    return out;
}

QList<QByteArray> PreviewFixture::receivedWithoutMoves() const
{
    QList<QByteArray> out;
    for (const QByteArray &m : received())
        if (!m.startsWith("MIRRORTOUCHEVENT\r\n2\r\n"))
            out.append(m);
    return out;
}

bool PreviewFixture::drain(int messages)
{
    preview.onMenuClicked(desktop_preview_toolbar::HintHome);
    return sim->waitForRecords("text", "message", messages);
}

QByteArray PreviewFixture::touch(int type, int x, int y)
{
    // For example, touch(0, 640, 360) gives "MIRRORTOUCHEVENT\r\n0\r\n{640,360}\r\n".
    return QStringLiteral("MIRRORTOUCHEVENT\r\n%1\r\n{%2,%3}\r\n").arg(type).arg(x).arg(y).toLatin1();
}
