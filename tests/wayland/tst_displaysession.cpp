// Which session the client believes it runs in, from the override and the
// session's environment.
#include "DisplaySession.h"

#include <QtTest>

// Lets DisplaySession be a test-data column and a QFETCH target.
Q_DECLARE_METATYPE(DisplaySession)

class TestDisplaySession : public QObject
{
    Q_OBJECT

private slots:
    void decision_data();
    void decision();
};

// Each row gives the override, the session type and the Wayland socket, then the expected session.
// A known override wins. Without one, type "x11" gives X11 even when a socket is present. Type
// "wayland", or a socket alone, gives Wayland. Anything else, including "tty" or nothing set,
// gives X11. Unknown and empty overrides are ignored.
void TestDisplaySession::decision_data()
{
    QTest::addColumn<QByteArray>("forced");
    QTest::addColumn<QByteArray>("type");
    QTest::addColumn<QByteArray>("socket");
    QTest::addColumn<DisplaySession>("expected");
    // A null array stands for an unset variable. The last row's QByteArray("") is not null, so it
    // tests an override that is set but empty.
    const QByteArray none;
    QTest::newRow("nothing set") << none << none << none << DisplaySession::X11;
    QTest::newRow("x11 session") << none << QByteArray("x11") << none << DisplaySession::X11;
    QTest::newRow("wayland session") << none << QByteArray("wayland") << QByteArray("wayland-0")
                                     << DisplaySession::Wayland;
    QTest::newRow("type says x11, stray socket") << none << QByteArray("x11") << QByteArray("wayland-0")
                                                 << DisplaySession::X11;
    QTest::newRow("socket alone") << none << none << QByteArray("wayland-0") << DisplaySession::Wayland;
    QTest::newRow("tty session") << none << QByteArray("tty") << none << DisplaySession::X11;
    QTest::newRow("forced wayland") << QByteArray("wayland") << QByteArray("x11") << none
                                    << DisplaySession::Wayland;
    QTest::newRow("forced x11 on wayland") << QByteArray("x11") << QByteArray("wayland")
                                           << QByteArray("wayland-0") << DisplaySession::X11;
    QTest::newRow("unknown override ignored") << QByteArray("mir") << QByteArray("wayland") << none
                                              << DisplaySession::Wayland;
    QTest::newRow("empty override ignored") << QByteArray("") << none << QByteArray("wayland-1")
                                            << DisplaySession::Wayland;
}

void TestDisplaySession::decision()
{
    QFETCH(QByteArray, forced);
    QFETCH(QByteArray, type);
    QFETCH(QByteArray, socket);
    QFETCH(DisplaySession, expected);
    // Turns a null array into nullptr and passes any other array's bytes, so set and unset
    // variables reach displaySessionFor differently.
    auto c = [](const QByteArray &v) { return v.isNull() ? nullptr : v.constData(); };
    QCOMPARE(displaySessionFor(c(forced), c(type), c(socket)), expected);
}

QTEST_APPLESS_MAIN(TestDisplaySession)
#include "tst_displaysession.moc"
