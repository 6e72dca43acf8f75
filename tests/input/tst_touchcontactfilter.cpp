// The bound on the receiver's touch frames that every touch backend keeps:
// a contact goes down once, moves and lifts only while down, and has an id
// the backends have a slot for; anything else is dropped, and whatever is
// still down can be lifted.
#include "TouchContactFilter.h"

#include <QtTest>

namespace {

TouchContact contact(int id, TouchContact::Phase phase)
{
    TouchContact c;
    c.id = id;
    c.phase = phase;
    c.position = QPoint(10, 20);
    return c;
}

// Feeds the contacts as a backend does and says which it took: "y" or "n"
// a contact.
QString taken(const QVector<TouchContact> &contacts)
{
    TouchContactFilter filter;
    QString out;
    for (const TouchContact &c : contacts) {
        const bool accepted = filter.accepts(c);
        out += accepted ? QLatin1Char('y') : QLatin1Char('n');
        if (accepted && c.phase != TouchContact::Update)
            filter.setDown(c.id, c.phase == TouchContact::Down);
    }
    return out;
}

} // namespace

Q_DECLARE_METATYPE(QVector<TouchContact>)

class TestTouchContactFilter : public QObject
{
    Q_OBJECT

private slots:
    void phasesFollowTheContactsState_data();
    void phasesFollowTheContactsState();
    void liftsWhatIsDown();
};

void TestTouchContactFilter::phasesFollowTheContactsState_data()
{
    using P = TouchContact;
    QTest::addColumn<QVector<TouchContact>>("contacts");
    QTest::addColumn<QString>("expected");
    QTest::newRow("down, move, lift") << QVector<TouchContact>{contact(0, P::Down), contact(0, P::Update),
                                                               contact(0, P::Up)}
                                      << QStringLiteral("yyy");
    QTest::newRow("down twice") << QVector<TouchContact>{contact(0, P::Down), contact(0, P::Down)} << QStringLiteral("yn");
    QTest::newRow("move and lift while up")
        << QVector<TouchContact>{contact(1, P::Update), contact(1, P::Up), contact(1, P::Down)} << QStringLiteral("nny");
    QTest::newRow("lifted twice") << QVector<TouchContact>{contact(0, P::Down), contact(0, P::Up), contact(0, P::Up)}
                                  << QStringLiteral("yyn");
    QTest::newRow("two contacts apart")
        << QVector<TouchContact>{contact(0, P::Down), contact(1, P::Down), contact(0, P::Up), contact(1, P::Update)}
        << QStringLiteral("yyyy");
    QTest::newRow("ids without a slot")
        << QVector<TouchContact>{contact(-1, P::Down), contact(TouchInjector::MaxContacts, P::Down),
                                 contact(1 << 30, P::Down)}
        << QStringLiteral("nnn");
}

void TestTouchContactFilter::phasesFollowTheContactsState()
{
    QFETCH(QVector<TouchContact>, contacts);
    QFETCH(QString, expected);
    QCOMPARE(taken(contacts), expected);
}

void TestTouchContactFilter::liftsWhatIsDown()
{
    TouchContactFilter filter;
    QVERIFY(filter.lifts().isEmpty());
    QVERIFY(!filter.anyDown());
    filter.setDown(1, true);
    QVERIFY(filter.anyDown());
    const QVector<TouchContact> lifts = filter.lifts();
    QCOMPARE(lifts.size(), 1);
    QCOMPARE(lifts.front().id, 1);
    QCOMPARE(lifts.front().phase, TouchContact::Up);
    // Each lift is one the filter takes.
    QVERIFY(filter.accepts(lifts.front()));
}

QTEST_GUILESS_MAIN(TestTouchContactFilter)
#include "tst_touchcontactfilter.moc"
