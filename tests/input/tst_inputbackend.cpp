// The input backend's choice, by kind and by what the cast has handed over:
// XTest is there at once whatever the cast says; the portal's injectors wait
// for the remote desktop session, are made from the first one found and are
// kept once it has gone; a portal backend with nowhere to look never waits.
#include "InputBackend.h"
#include "PointerTouchInjector.h"
#include "PortalInputInjector.h"
#include "TouchInjector.h"
#include "XTestInputInjector.h"

#include <QtTest>

#include <optional>

Q_DECLARE_METATYPE(InputBackend::Kind)

namespace {

enum class Given { NoSource, NotYet, Session };
enum class Expect { XTest, Waits, Portal, Nothing };

} // namespace

Q_DECLARE_METATYPE(Given)
Q_DECLARE_METATYPE(Expect)

class TestInputBackend : public QObject
{
    Q_OBJECT

private slots:
    void choice_data()
    {
        QTest::addColumn<InputBackend::Kind>("kind");
        QTest::addColumn<Given>("given");
        QTest::addColumn<Expect>("expect");
        QTest::newRow("xtest, no cast session") << InputBackend::Kind::XTest << Given::NoSource << Expect::XTest;
        QTest::newRow("xtest, session not there") << InputBackend::Kind::XTest << Given::NotYet << Expect::XTest;
        QTest::newRow("xtest, session there") << InputBackend::Kind::XTest << Given::Session << Expect::XTest;
        QTest::newRow("portal, nowhere to look") << InputBackend::Kind::Portal << Given::NoSource << Expect::Nothing;
        QTest::newRow("portal, session not there") << InputBackend::Kind::Portal << Given::NotYet << Expect::Waits;
        QTest::newRow("portal, session there") << InputBackend::Kind::Portal << Given::Session << Expect::Portal;
    }

    void choice()
    {
        QFETCH(InputBackend::Kind, kind);
        QFETCH(Given, given);
        QFETCH(Expect, expect);
        InputBackend::PortalSession source;
        if (given != Given::NoSource)
            source = [given]() -> std::optional<PortalScreenCast::InputTarget> {
                if (given == Given::NotYet)
                    return std::nullopt;
                // No devices granted: nothing goes out on the bus.
                return PortalScreenCast::InputTarget();
            };
        InputBackend backend(kind, source);
        const bool took = backend.take();
        switch (expect) {
        case Expect::XTest:
            QVERIFY(took);
            QVERIFY(!backend.awaitsSession());
            QVERIFY(dynamic_cast<XTestInputInjector *>(backend.input()));
            QVERIFY(backend.input()->isValid());
            QVERIFY(backend.touch());
            break;
        case Expect::Waits:
            QVERIFY(!took);
            QVERIFY(backend.awaitsSession());
            QVERIFY(!backend.input());
            QVERIFY(!backend.touch());
            break;
        case Expect::Nothing:
            QVERIFY(!took);
            QVERIFY(!backend.awaitsSession());
            QVERIFY(!backend.input());
            break;
        case Expect::Portal:
            QVERIFY(took);
            QVERIFY(!backend.awaitsSession());
            QVERIFY(dynamic_cast<PortalInputInjector *>(backend.input()));
            // A session without a touchscreen gets touch as the pointer.
            QVERIFY(dynamic_cast<PointerTouchInjector *>(backend.touch()));
            break;
        }
    }

    void portalSessionArrivesAndLeaves()
    {
        std::optional<PortalScreenCast::InputTarget> session;
        InputBackend backend(InputBackend::Kind::Portal, [&session] { return session; });
        QVERIFY(!backend.take());
        QVERIFY(backend.awaitsSession());
        session = PortalScreenCast::InputTarget();
        QVERIFY(backend.take());
        InputInjector *const first = backend.input();
        QVERIFY(first);
        // The injectors made from the session stay when it goes.
        session.reset();
        QVERIFY(backend.take());
        QCOMPARE(backend.input(), first);
        QVERIFY(!backend.awaitsSession());
    }
};

QTEST_GUILESS_MAIN(TestInputBackend)
#include "tst_inputbackend.moc"
