// The large X server starts with one primary 1920x1080 monitor and a
// framebuffer that can grow to take a second monitor on its right.
#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

namespace {

// Merges stderr into the output; on failure returns it after "xrandr failed: ", so comparing a
// setting command with an empty string shows why it failed.
QString xrandr(const QStringList &arguments)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("xrandr"), arguments);
    if (!p.waitForFinished(10000) || p.exitCode() != 0)
        return QStringLiteral("xrandr failed: ") + QString::fromLocal8Bit(p.readAll());
    return QString::fromLocal8Bit(p.readAll());
}

void verifyMatches(const QString &text, const QString &pattern)
{
    // Multiline mode makes ^ and $ match at each line of the listing.
    QVERIFY2(QRegularExpression(pattern, QRegularExpression::MultilineOption).match(text).hasMatch(),
             qPrintable(pattern + QStringLiteral(" not in:\n") + text));
}

} // namespace

class TestX11Large : public QObject
{
    Q_OBJECT

private slots:
    void startsWithOnePrimaryMonitor()
    {
        // 1920 x 1080 now, with room up to 3840 x 1080: twice the width, for a monitor beside the
        // first.
        verifyMatches(xrandr({}), QStringLiteral("current 1920 x 1080, maximum 3840 x 1080"));
        const QString monitors = xrandr({"--listmonitors"});
        verifyMatches(monitors, QStringLiteral("^Monitors: 1$"));
        // Monitor 0 must carry both + and * before its name and be 1920 by 1080 at offset 0,0.
        verifyMatches(monitors, QStringLiteral("^ 0: \\+\\*\\S+ 1920/\\d+x1080/\\d+\\+0\\+0 "));
    }

    // Runs after startsWithOnePrimaryMonitor, which expects the untouched server; the framebuffer
    // grows first so the new monitor at x 1920 lies within it.
    void growsForSecondMonitor()
    {
        QCOMPARE(xrandr({"--fb", "3840x1080"}), QString());
        QCOMPARE(xrandr({"--setmonitor", "second", "1920/508x1080/286+1920+0", "none"}), QString());
        verifyMatches(xrandr({}), QStringLiteral("current 3840 x 1080"));
        const QString monitors = xrandr({"--listmonitors"});
        verifyMatches(monitors, QStringLiteral("^Monitors: 2$"));
        verifyMatches(monitors, QStringLiteral("^ 1: second 1920/508x1080/286\\+1920\\+0"));
    }
};

QTEST_GUILESS_MAIN(TestX11Large)
#include "tst_x11large.moc"
