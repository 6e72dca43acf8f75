/*
 * The test binary is also the crashing child: main looks for "--crash how folder" and, when it
 * finds it, calls crash, which installs the crash handler and then faults by a null write, by
 * abort or by raising SIGFPE. Each test row starts that child with posix_spawn, waits for it, and
 * requires that it ended by the expected signal rather than by exiting. When the report folder
 * exists, exactly one report must appear there. Its name must carry a timestamp between the times
 * taken just before and just after the run, and its text must name the signal in parentheses and
 * hold a bracketed hex address at a line end. When the folder is missing, the temporary directory
 * must stay empty.
 */
#include "CrashHandler.h"

#include <QDateTime>
#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <cstdlib>
#include <ctime>

#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>

// Passed to the child so that it inherits the TZ value main sets.
extern char **environ;

namespace {

// The null store is the point: a sanitizer build must let it fault rather
// than report it.
__attribute__((noinline, no_sanitize("undefined"))) void writeThroughNull()
{
    // Making both the pointer and its target volatile keeps the compiler from folding or dropping
    // the store.
    volatile int *volatile target = nullptr;
    *target = 1;
}

// Runs in the child: crashes in the way asked for, with reports going to
// folder (none when it is empty).
[[noreturn]] void crash(const char *how, const char *folder)
{
    prctl(PR_SET_DUMPABLE, 0); // no core file from the default action
    // The handler is installed before the folder is set and before the fault, so it is in place
    // when the signal arrives.
    CrashHandler::install();
    if (*folder)
        CrashHandler::setReportFolder(QFile::decodeName(folder));
    if (qstrcmp(how, "segv") == 0) {
        writeThroughNull();
    } else if (qstrcmp(how, "abort") == 0) {
        std::abort();
    } else if (qstrcmp(how, "fpe") == 0) {
        raise(SIGFPE);
    }
    // Reached only if the fault did not end the process or the kind was unknown; exit code 99
    // fails WIFSIGNALED in the parent, which prints the status.
    std::_Exit(99);
}

// The child's wait status.
int runCrashingChild(const QByteArray &how, const QString &folder)
{
    QByteArray self = QFile::encodeName(QCoreApplication::applicationFilePath());
    QByteArray flag("--crash");
    QByteArray kind = how;
    QByteArray where = QFile::encodeName(folder);
    // Four entries, so that main's argc == 4 check matches; an empty folder still passes as an
    // argument, and crash reads it as no folder.
    char *argv[] = {self.data(), flag.data(), kind.data(), where.data(), nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, self.constData(), nullptr, nullptr, argv, environ) != 0)
        return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid)
        return -1;
    return status;
}

} // namespace

class CrashReportTest : public QObject
{
    Q_OBJECT
private slots:
    void reportsAndEndsBySignal_data();
    void reportsAndEndsBySignal();
};

void CrashReportTest::reportsAndEndsBySignal_data()
{
    QTest::addColumn<QByteArray>("how");
    QTest::addColumn<int>("signal");
    QTest::addColumn<QString>("signalName");
    QTest::addColumn<bool>("folderExists");

    QTest::newRow("null write") << QByteArray("segv") << int(SIGSEGV) << "SIGSEGV" << true;
    QTest::newRow("abort") << QByteArray("abort") << int(SIGABRT) << "SIGABRT" << true;
    QTest::newRow("raised SIGFPE") << QByteArray("fpe") << int(SIGFPE) << "SIGFPE" << true;
    QTest::newRow("folder missing") << QByteArray("segv") << int(SIGSEGV) << "SIGSEGV" << false;
}

void CrashReportTest::reportsAndEndsBySignal()
{
    QFETCH(QByteArray, how);
    QFETCH(int, signal);
    QFETCH(QString, signalName);
    QFETCH(bool, folderExists);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // In the missing case the report folder is a subfolder that is never created, while the
    // listing reads the temporary directory itself, so anything the handler creates there fails
    // the check.
    const QString folder = folderExists ? dir.path() : dir.filePath(QStringLiteral("missing"));

    QDateTime before = QDateTime::currentDateTime();
    // Dropping the milliseconds matches the one-second resolution of the file name; for example,
    // 12:00:05.700 becomes 12:00:05, so a report stamped 12:00:05 still passes stamp >= before.
    before.setTime(QTime(before.time().hour(), before.time().minute(), before.time().second()));
    const int status = runCrashingChild(how, folder);
    const QDateTime after = QDateTime::currentDateTime();

    QVERIFY2(WIFSIGNALED(status), qPrintable(QString::number(status)));
    QCOMPARE(WTERMSIG(status), signal);

    // Directories are counted too, so a created folder also shows up.
    const QStringList files = QDir(dir.path()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);
    if (!folderExists) {
        QVERIFY2(files.isEmpty(), qPrintable(files.join(QLatin1Char(','))));
        return;
    }
    QCOMPARE(files.size(), 1);

    const QRegularExpressionMatch name =
        QRegularExpression(QStringLiteral("^BrivanoClient_(\\d{4}-\\d\\d-\\d\\d \\d\\d-\\d\\d-\\d\\d)\\.dmp$"))
            .match(files.first());
    QVERIFY2(name.hasMatch(), qPrintable(files.first()));
    // Parsed as local time, which is UTC+8 under TZ=CST-8, so a name written from the UTC clock
    // lands hours outside the window.
    const QDateTime stamp = QDateTime::fromString(name.captured(1), QStringLiteral("yyyy-MM-dd hh-mm-ss"));
    QVERIFY2(stamp >= before && stamp <= after,
             qPrintable(name.captured(1) + QLatin1String(" not within ") + before.toString(Qt::ISODate)
                        + QLatin1String(" .. ") + after.toString(Qt::ISODate)));

    QFile report(dir.filePath(files.first()));
    QVERIFY(report.open(QIODevice::ReadOnly));
    const QString text = QString::fromLocal8Bit(report.readAll());
    QVERIFY2(text.contains(QLatin1Char('(') + signalName + QLatin1Char(')')), qPrintable(text));
    QVERIFY2(text.contains(QRegularExpression(QStringLiteral("\\[0x[0-9a-f]+\\]\\n"))), qPrintable(text));
}

int main(int argc, char *argv[])
{
    // Checked before QCoreApplication exists, so the child never sets up the application or the
    // test runner.
    if (argc == 4 && qstrcmp(argv[1], "--crash") == 0)
        crash(argv[2], argv[3]);
    // A zone away from UTC (no tz database needed), so that a report named
    // by the wrong clock shows up; the children inherit it.
    qputenv("TZ", "CST-8");
    // Makes the C library reread TZ in this process after qputenv changes it.
    tzset();
    QCoreApplication app(argc, argv);
    CrashReportTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_crashreport.moc"
