/*
 * Checks the logging path end to end: QLOG_ statements become lines of level, timestamp and items
 * that LogHub passes to its destinations, FileDestination writes them as UTF-8 with CR LF and
 * rotates them into numbered backups, and LogRateLimit thins out bursts. One CaptureDestination is
 * added to the hub for the whole run, so each test drains it with flushed() and sees only its own
 * lines. init() puts the level back to TraceLevel before each test. StderrCapture redirects
 * descriptor 2 so that the logger's reports about its own failures can be read back.
 */
#include "FileDestination.h"
#include "LogHub.h"
#include "LogRateLimit.h"
#include "QsLog.h"

#include <QFile>
#include <QMutex>
#include <QRegularExpression>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QThread>
#include <QtTest>

#include <cstdio>
#include <vector>

#include <unistd.h>

using namespace QsLogging;

namespace {

// Keeps every line it is given; the mutex lets the test thread call take() while the hub writes
// from whatever thread it uses.
class CaptureDestination : public Destination
{
public:
    void write(const QString &line, LogLevel) override
    {
        QMutexLocker lock(&mutex);
        lines.append(line);
    }
    bool isValid() override { return true; }
    QStringList take()
    {
        QMutexLocker lock(&mutex);
        // Returns the lines gathered so far and leaves the list empty, so the next take() sees
        // only newer lines.
        return std::exchange(lines, {});
    }

    QMutex mutex;
    QStringList lines;
};

// The part of a line after "LEVEL yyyy-MM-dd hh:mm:ss.zzz ".
QString itemsOf(const QString &line)
{
    // The header is the level padded to five characters, a space, the 23-character timestamp and a
    // space: 5 + 1 + 23 + 1 = 30, so "INFO  2020-08-27 14:03:59.123 x" gives "x".
    return line.mid(30);
}

QByteArray fileBytes(const QString &path)
{
    // The open is not checked: a file that cannot be opened reads as empty, which then fails the
    // caller's comparison.
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    // A failed QVERIFY here only returns from this helper; the calling test goes on and fails
    // later on the file's content.
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// Takes over the process's standard error (descriptor 2) while it lives,
// where the logger reports its own failures.
class StderrCapture
{
public:
    StderrCapture()
    {
        // Text that stdio still buffers is flushed first so it goes to the real stderr rather than
        // into the capture; dup() keeps the original descriptor for restore(). If the temporary
        // file cannot be opened, nothing is redirected and m_saved stays -1.
        std::fflush(stderr);
        if (m_file.open()) {
            m_saved = ::dup(STDERR_FILENO);
            ::dup2(m_file.handle(), STDERR_FILENO);
        }
    }
    ~StderrCapture() { restore(); }
    StderrCapture(const StderrCapture &) = delete;
    StderrCapture &operator=(const StderrCapture &) = delete;

    // Gives standard error back and returns what was written meanwhile.
    QByteArray take()
    {
        restore();
        QFile written(m_file.fileName());
        return written.open(QIODevice::ReadOnly) ? written.readAll() : QByteArray();
    }

private:
    void restore()
    {
        // m_saved is -1 once restored or when nothing was redirected, so take() followed by the
        // destructor restores only once.
        if (m_saved < 0)
            return;
        // Flushed before switching back so that stdio text written meanwhile lands in the capture
        // file.
        std::fflush(stderr);
        ::dup2(m_saved, STDERR_FILENO);
        ::close(m_saved);
        m_saved = -1;
    }

    QTemporaryFile m_file;
    int m_saved = -1;
};

} // namespace

class LoggingTest : public QObject
{
    Q_OBJECT

    QSharedPointer<CaptureDestination> capture;

    QStringList flushed()
    {
        // Asks the hub to flush first so that queued lines reach the capture before they are
        // taken.
        LogHub::instance().flush(5000);
        return capture->take();
    }

private slots:
    void initTestCase()
    {
        // Added once for the whole run; every test's lines land in the same capture.
        capture.reset(new CaptureDestination);
        LogHub::instance().addDestination(capture);
    }

    // suppressedStatementDoesNotEvaluateItems lowers the level to InfoLevel; resetting it here
    // keeps later tests from losing their DEBUG lines.
    void init() { LogHub::instance().setLoggingLevel(TraceLevel); }

    void lineHeaderIsLevelNameTimeAndItems()
    {
        const QDateTime time(QDate(2020, 8, 27), QTime(14, 3, 59, 123));
        // The level name is padded to five characters: "INFO" and "WARN" take one extra space,
        // OffLevel has an empty name so the line starts with a space, and an unknown level such as
        // 42 is written as INFO.
        QCOMPARE(LogStatement::formatLine(DebugLevel, time, QStringLiteral("SM_CXVIRTUALSCREEN:  1920 ")),
                 QStringLiteral("DEBUG 2020-08-27 14:03:59.123 SM_CXVIRTUALSCREEN:  1920 "));
        QCOMPARE(LogStatement::formatLine(InfoLevel, time, QStringLiteral("NetWorkDetail: ")),
                 QStringLiteral("INFO  2020-08-27 14:03:59.123 NetWorkDetail: "));
        QCOMPARE(LogStatement::formatLine(WarnLevel, time, QString()), QStringLiteral("WARN  2020-08-27 14:03:59.123 "));
        QCOMPARE(LogStatement::formatLine(OffLevel, time, QString()), QStringLiteral(" 2020-08-27 14:03:59.123 "));
        QCOMPARE(LogStatement::formatLine(LogLevel(42), time, QString()).left(5), QStringLiteral("INFO "));
    }

    void itemsAreWrittenAsTheDebugStreamWritesThem_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("expected");
        // Items are separated and followed by one space; strings are quoted and escaped the way
        // QDebug does, non-ASCII text stays as it is, and a pointer is printed in hex.
        QTest::newRow("literal and int") << 0 << QStringLiteral("SM_CXVIRTUALSCREEN:  1920 ");
        QTest::newRow("plain string") << 1 << QStringLiteral("\"Windows 10\" ");
        QTest::newRow("escapes") << 2 << QStringLiteral("\"a\\\"b\\\\c\\nd\\te\\u0001\" ");
        QTest::newRow("chinese stays") << 3 << QStringLiteral("\"程序已经运行！\" ");
        QTest::newRow("pointer") << 4 << QStringLiteral("0x1f ");
    }
    void itemsAreWrittenAsTheDebugStreamWritesThem()
    {
        QFETCH(int, kind);
        QFETCH(QString, expected);
        switch (kind) {
        case 0: QLOG_DEBUG() << "SM_CXVIRTUALSCREEN: " << 1920; break;
        case 1: QLOG_DEBUG() << QStringLiteral("Windows 10"); break;
        case 2: QLOG_DEBUG() << QStringLiteral("a\"b\\c\nd\te\x01"); break;
        case 3: QLOG_DEBUG() << QStringLiteral("程序已经运行！"); break;
        case 4: QLOG_DEBUG() << reinterpret_cast<const void *>(quintptr(0x1f)); break;
        }
        const QStringList lines = flushed();
        QCOMPARE(lines.size(), 1);
        // The timestamp is the current time, so only its shape is checked before the items are
        // compared.
        QVERIFY(QRegularExpression(QStringLiteral("^DEBUG \\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3} ")).match(lines[0]).hasMatch());
        QCOMPARE(itemsOf(lines[0]), expected);
    }

    void suppressedStatementDoesNotEvaluateItems()
    {
        LogHub::instance().setLoggingLevel(InfoLevel);
        int calls = 0;
        auto counted = [&calls] { ++calls; return 1; };
        // The DEBUG statement is below InfoLevel, so counted() must not run for it; only the INFO
        // statement calls it and leaves a line.
        QLOG_DEBUG() << counted();
        QLOG_INFO() << counted();
        QCOMPARE(calls, 1);
        QCOMPARE(flushed().size(), 1);
    }

    void linesFromManyThreadsKeepTheirQueueOrder()
    {
        // Five threads take turns: each logs only after the previous one has
        // queued its line, so the queue order is known.
        constexpr int Threads = 5;
        constexpr int Rounds = 40;
        // One semaphore per thread; nothing is logged until the test releases turn[0].
        std::vector<QSemaphore> turn(Threads);
        std::vector<QThread *> threads;
        for (int t = 0; t < Threads; ++t) {
            threads.push_back(QThread::create([&, t] {
                for (int r = 0; r < Rounds; ++r) {
                    turn[t].acquire();
                    QLOG_INFO() << "thread" << t << "round" << r;
                    // Passing the turn only after the line is queued fixes the order; the modulo
                    // hands thread 4's turn back to thread 0 for the next round.
                    turn[(t + 1) % Threads].release();
                }
            }));
            threads.back()->start();
        }
        turn[0].release();
        for (QThread *th : threads) {
            QVERIFY(th->wait(10000));
            delete th;
        }
        const QStringList lines = flushed();
        QCOMPARE(lines.size(), Threads * Rounds);
        QDateTime previous;
        for (int i = 0; i < lines.size(); ++i) {
            QCOMPARE(itemsOf(lines[i]), QStringLiteral("thread %1 round %2 ").arg(i % Threads).arg(i / Threads));
            // The 23 characters after the six-character "INFO  " field are the timestamp; stamps
            // must never go backwards.
            const QDateTime stamp = QDateTime::fromString(lines[i].mid(6, 23), QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz"));
            QVERIFY(stamp.isValid());
            QVERIFY(!previous.isValid() || previous <= stamp);
            previous = stamp;
        }
    }

    void fileLinesAreUtf8WithCrLf()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("BrivanoClient.txt"));
        // 0x500000 is 5242880 bytes, the same limit as in the rotation test; the 2 bounds the
        // backups, as rotationShiftsBackupsAndDropsTheOldest shows.
        FileDestination file(path, 0x500000, 2);
        file.write(QStringLiteral("INFO  x \"程序\" "), InfoLevel);
        file.write(QStringLiteral("second"), InfoLevel);
        // Each line gets CR LF appended and is encoded as UTF-8.
        QCOMPARE(fileBytes(path), QStringLiteral("INFO  x \"程序\" \r\nsecond\r\n").toUtf8());
    }

    void rotatesOnlyWhenTheLimitIsPassed()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("BrivanoClient.txt"));
        const qint64 limit = 5242880;
        writeFile(path, QByteArray(5242800, 'a'));
        FileDestination file(path, limit, 2);
        // The count starts from the size of the file already on disk.
        QCOMPARE(file.runningSize(), 5242800);

        // 80 bytes bring the count to exactly the limit: no rotation.
        file.write(QString(80, QLatin1Char('b')), InfoLevel);
        QVERIFY(!QFile::exists(path + QStringLiteral(".1")));
        // 5242800 + 80 = 5242880 is the limit itself, not past it, so the file only grows, to
        // 5242882 with the CR LF.
        QCOMPARE(QFileInfo(path).size(), 5242800 + 80 + 2);

        // One byte more rotates; that line opens the new file.
        file.write(QStringLiteral("c"), InfoLevel);
        // The single byte passes the limit: the whole old file moves to .1 unchanged and "c"
        // starts the new file.
        QCOMPARE(QFileInfo(path + QStringLiteral(".1")).size(), 5242800 + 80 + 2);
        QCOMPARE(fileBytes(path), QByteArray("c\r\n"));
        QVERIFY(!QFile::exists(path + QStringLiteral(".2")));
    }

    void rotationShiftsBackupsAndDropsTheOldest()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("BrivanoClient.txt"));
        writeFile(path, "log");
        writeFile(path + QStringLiteral(".1"), "one");
        writeFile(path + QStringLiteral(".2"), "two");
        // The 3-byte limit is already reached by "log", so the first write rotates: the log moves
        // to .1, .1 moves to .2, the old .2 ("two") is dropped, and with two backups no .3
        // appears.
        FileDestination file(path, 3, 2);
        file.write(QStringLiteral("new"), InfoLevel);
        QCOMPARE(fileBytes(path), QByteArray("new\r\n"));
        QCOMPARE(fileBytes(path + QStringLiteral(".1")), QByteArray("log"));
        QCOMPARE(fileBytes(path + QStringLiteral(".2")), QByteArray("one"));
        QVERIFY(!QFile::exists(path + QStringLiteral(".3")));
    }

    void unopenableFileIsReportedAndWritesFailSilently()
    {
        QTemporaryDir dir;
        // The folder "missing" does not exist, so the file cannot be opened.
        const QString path = dir.filePath(QStringLiteral("missing/BrivanoClient.txt"));
        // Declared before the destination so that the constructor's report is captured.
        StderrCapture stderrCapture;
        FileDestination file(path, 100, 2);
        QVERIFY(!file.isValid());
        file.write(QStringLiteral("lost"), InfoLevel);
        const QByteArray reported = stderrCapture.take();
        QVERIFY(!QFile::exists(path));
        QVERIFY2(reported.contains("QsLog: could not open log file " + path.toLocal8Bit()), reported.constData());
        // Once, from the constructor; the write itself says nothing.
        QCOMPARE(reported.count("QsLog:"), 1);
    }

    // A peer-triggered line: a burst passes, the rest is counted, and the
    // first line of a later window says how many were left out, also when
    // the 32-bit tick clock wraps in between.
    void rateLimitLetsABurstThroughThenCounts()
    {
        // 0xFFFFFF00 is 256 ticks below the wrap of a 32-bit count, so start + t passes zero
        // during the window; unsigned addition wraps by definition.
        for (const quint32 start : {1000u, 0xFFFFFF00u}) {
            // Three lines per 1000-tick window. From start, ticks 0 to 999 make 1000 calls: 3 are
            // admitted and 997 counted. The call at start + 1000 opens the next window, is
            // admitted and reports 997; the one after it reports 0.
            LogRateLimit limit(3, 1000);
            // Starts at 99 so that the 997 and 0 read later must have been written by admitAt.
            quint64 skipped = 99;
            int admitted = 0;
            for (quint32 t = 0; t < 1000; t += 1)
                admitted += limit.admitAt(start + t, &skipped) ? 1 : 0;
            QCOMPARE(admitted, 3);
            QVERIFY(limit.admitAt(start + 1000, &skipped));
            QCOMPARE(skipped, quint64(997));
            QCOMPARE(LogRateLimit::more(skipped), QStringLiteral("(997 more since the last line)"));
            QVERIFY(limit.admitAt(start + 1001, &skipped));
            QCOMPARE(skipped, quint64(0));
            QCOMPARE(LogRateLimit::more(skipped), QString());
        }
    }
};

QTEST_GUILESS_MAIN(LoggingTest)
#include "tst_logging.moc"
