// The picture buttons of the windows measured on a real X screen (run at
// 1920 x 1080 and at 1366 x 768): each fills the slot its form's stretch
// factors give it, 30 of 72 units of its column, instead of shrinking to
// the height of its font, and stays as wide as it is high.
#include "AboutDialog.h"
#include "BrivanoMainWindow.h"
#include "BrivanoPasswordDialog.h"
#include "DialogFreedBack.h"
#include "NetworkGuard.h"

#include <QGuiApplication>
#include <QLayout>
#include <QPushButton>
#include <QScreen>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

using Factory = std::function<std::unique_ptr<QWidget>()>;

template<typename T>
Factory make()
{
    return [] { return std::make_unique<T>(nullptr); };
}

} // namespace

Q_DECLARE_METATYPE(Factory)

class TestImageButtons : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The main window looks for receivers as soon as it exists.
        CASTWELL_REQUIRE_ISOLATED_NETWORK();
        const QSize screen = QGuiApplication::primaryScreen()->size();
        QVERIFY2(screen == QSize(1920, 1080) || screen == QSize(1366, 768), qPrintable(QString::number(screen.width())));
    }

    void fillTheirSlot_data()
    {
        QTest::addColumn<Factory>("window");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("button");
        QTest::newRow("main menu") << make<BrivanoMainWindow>() << "verticalLayout_4" << "btn_menu";
        QTest::newRow("main help") << make<BrivanoMainWindow>() << "verticalLayout_5" << "btn_question";
        QTest::newRow("main close") << make<BrivanoMainWindow>() << "verticalLayout_6" << "btn_close";
        QTest::newRow("about close") << make<AboutDialog>() << "verticalLayout_3" << "btn_close";
        QTest::newRow("password close") << make<BrivanoPasswordDialog>() << "verticalLayout_close" << "btn_close";
        QTest::newRow("feedback close") << make<DialogFreedBack>() << "verticalLayout_close" << "btn_close";
    }

    void fillTheirSlot()
    {
        QFETCH(Factory, window);
        QFETCH(QString, column);
        QFETCH(QString, button);
        const std::unique_ptr<QWidget> w = window();
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        auto *b = w->findChild<QPushButton *>(button);
        auto *layout = w->findChild<QLayout *>(column);
        QVERIFY(b && layout);
        b->show(); // the main window's menu button shows only while connected
        QTRY_VERIFY(b->isVisible() && layout->geometry().height() > 0);
        const int slot = layout->geometry().height() * 30 / 72;
        QVERIFY2(qAbs(b->height() - slot) <= 1,
                 qPrintable(QStringLiteral("%1 px high in a %2 px slot").arg(b->height()).arg(slot)));
        // And the slot itself is no sliver.
        QVERIFY2(slot >= 15, qPrintable(QString::number(slot)));
        // The pictures are square; a button wider than its slot stretches
        // them. The two stretches that size it round a little apart.
        QVERIFY2(qAbs(b->width() - b->height()) * 10 <= b->height(),
                 qPrintable(QStringLiteral("%1 x %2 px").arg(b->width()).arg(b->height())));
    }
};

QTEST_MAIN(TestImageButtons)
#include "tst_imagebuttons.moc"
