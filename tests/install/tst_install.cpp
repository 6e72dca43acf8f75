// The install tree as a packaged copy gets it: `cmake --install` into a fresh
// DESTDIR; its desktop entry, icons, manual pages, AppStream metadata and
// package documents as the desktop, man and the package tools read them; its
// binaries finding the project's libraries inside the tree; and the installed
// client started with the build and source folders hidden from it.
#include "TestEnvironment.h"
#include "X11Windows.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtTest>

#include <csignal>
#include <unistd.h>

namespace {

struct Result {
    int exitCode = -1;
    QByteArray output;
};

Result run(const QString &program, const QStringList &args,
           const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment())
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    Result r;
    if (!p.waitForFinished(120000)) {
        p.kill();
        p.waitForFinished(5000);
        return r;
    }
    r.output = p.readAll();
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return r;
}

// Standard error of a command whose standard output is not wanted.
Result runForErrors(const QString &program, const QStringList &args)
{
    QProcess p;
    p.setStandardOutputFile(QProcess::nullDevice());
    p.start(program, args);
    Result r;
    if (!p.waitForFinished(120000)) {
        p.kill();
        p.waitForFinished(5000);
        return r;
    }
    r.output = p.readAllStandardError();
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return r;
}

// What Debian asks of a compressed document (gzip -9n): no file name and no
// time stamp in the header, so a rebuild gives the same bytes, and the
// highest compression.
QString gzipHeaderFault(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("cannot be read");
    const QByteArray header = f.read(10);
    if (header.size() < 10 || header.at(0) != '\x1f' || header.at(1) != '\x8b')
        return QStringLiteral("not gzip");
    if (header.at(3) & 0x08)
        return QStringLiteral("carries a file name");
    if (header.mid(4, 4) != QByteArray(4, '\0'))
        return QStringLiteral("carries a time stamp");
    if (header.at(8) != 2)
        return QStringLiteral("not compressed at the highest level");
    return QString();
}

// The keys of the [Desktop Entry] group, as written.
QMap<QString, QString> desktopEntry(const QString &path)
{
    QMap<QString, QString> keys;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return keys;
    bool inGroup = false;
    while (!f.atEnd()) {
        const QString line = QString::fromUtf8(f.readLine()).trimmed();
        if (line.startsWith(QLatin1Char('[')))
            inGroup = line == QLatin1String("[Desktop Entry]");
        else if (inGroup && line.contains(QLatin1Char('=')))
            keys.insert(line.section(QLatin1Char('='), 0, 0), line.section(QLatin1Char('='), 1));
    }
    return keys;
}

// The paths of the project's libraries mapped into a running process.
QStringList mappedProjectLibraries(qint64 pid)
{
    QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
    QStringList out;
    if (!maps.open(QIODevice::ReadOnly))
        return out;
    for (const QByteArray &line : maps.readAll().split('\n')) {
        const int slash = line.indexOf('/');
        if (slash >= 0 && line.contains("libcastwell_"))
            out.append(QString::fromUtf8(line.mid(slash)));
    }
    out.removeDuplicates();
    return out;
}

bool mountedAsTmpfs(qint64 pid, const QString &folder)
{
    QFile info(QStringLiteral("/proc/%1/mountinfo").arg(pid));
    if (!info.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray &line : info.readAll().split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        const int dash = fields.indexOf("-");
        if (dash > 4 && fields.at(4) == folder.toUtf8() && dash + 1 < fields.size() && fields.at(dash + 1) == "tmpfs")
            return true;
    }
    return false;
}

QByteArray logText()
{
    QFile f(QDir::homePath() + QStringLiteral("/.local/share/BrivanoClient/BrivanoClient.txt"));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class InstallTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(destDir.isValid());
        prefix = destDir.path() + QStringLiteral("/usr");
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DESTDIR"), destDir.path());
        const Result r = run(QStringLiteral(CASTWELL_CMAKE_COMMAND),
                             {QStringLiteral("--install"), testenv::buildDir(), QStringLiteral("--prefix"),
                              QStringLiteral("/usr")},
                             env);
        QVERIFY2(r.exitCode == 0, r.output.constData());
        entry = desktopEntry(prefix + QStringLiteral("/share/applications/castwell.desktop"));
    }

    void nothingOutsideThePrefix()
    {
        QCOMPARE(QDir(destDir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList{QStringLiteral("usr")});
    }

    // desktop-file-validate prints hints and warnings with exit code 0, so
    // its output must be empty too; the entry's program and icon must exist.
    void desktopEntryIsValidAndNamesWhatIsInstalled()
    {
        const Result r = run(QStringLiteral("desktop-file-validate"),
                             {prefix + QStringLiteral("/share/applications/castwell.desktop")});
        QVERIFY2(r.exitCode == 0 && r.output.isEmpty(), r.output.constData());
        QVERIFY(!entry.value(QStringLiteral("Exec")).contains(QLatin1Char('/')));
        QVERIFY(QFileInfo(prefix + QStringLiteral("/bin/") + entry.value(QStringLiteral("Exec"))).isExecutable());
        QVERIFY(QFileInfo::exists(iconPath(48)));
    }

    // `castwell` is the client under the project's name, wherever the
    // prefix is.
    void castwellStartsTheClient()
    {
        const QFileInfo castwell(prefix + QStringLiteral("/bin/castwell"));
        QVERIFY(castwell.isSymLink());
        char target[64] = {};
        QVERIFY(::readlink(QFile::encodeName(castwell.filePath()).constData(), target, sizeof target - 1) > 0);
        QCOMPARE(QByteArray(target), QByteArray("BrivanoClient"));
        QVERIFY(castwell.isExecutable());
    }

    void manualPageOfEachCommand_data()
    {
        QTest::addColumn<QString>("command");
        const QStringList commands = QDir(prefix + QStringLiteral("/bin")).entryList(QDir::Files);
        QVERIFY(commands.contains(QStringLiteral("castwell")));
        for (const QString &command : commands)
            QTest::newRow(qPrintable(command)) << command;
    }

    // Every installed command has a page in section 1 that man renders
    // without a warning and whose NAME line names that command.
    void manualPageOfEachCommand()
    {
        QFETCH(QString, command);
        const QString page = prefix + QStringLiteral("/share/man/man1/") + command + QStringLiteral(".1.gz");
        QVERIFY2(QFileInfo::exists(page), qPrintable(page));
        const QString fault = gzipHeaderFault(QFileInfo(page).canonicalFilePath());
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
        const Result rendered = runForErrors(
            QStringLiteral("man"), {QStringLiteral("--warnings"), QStringLiteral("-E"), QStringLiteral("UTF-8"),
                                    QStringLiteral("-l"), QStringLiteral("-Tutf8"), QStringLiteral("-Z"), page});
        QVERIFY2(rendered.exitCode == 0 && rendered.output.isEmpty(), rendered.output.constData());
        const Result whatis = run(QStringLiteral("lexgrog"), {page});
        QVERIFY2(whatis.exitCode == 0, whatis.output.constData());
        QVERIFY2(whatis.output.contains(": \"" + command.toUtf8() + " - "), whatis.output.constData());
    }

    // The machine-readable copyright file and a changelog whose newest entry
    // is the version the package is built with.
    void packageDocuments()
    {
        const QString doc = prefix + QStringLiteral("/share/doc/castwell/");
        QFile copyright(doc + QStringLiteral("copyright"));
        QVERIFY(copyright.open(QIODevice::ReadOnly));
        QCOMPARE(copyright.readLine().trimmed(),
                 QByteArray("Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/"));

        const QString changelog = doc + QStringLiteral("changelog.gz");
        const QString fault = gzipHeaderFault(changelog);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
        const Result text = run(QStringLiteral("gzip"), {QStringLiteral("-dc"), changelog});
        QCOMPARE(text.exitCode, 0);
        QCOMPARE(text.output.left(text.output.indexOf('\n')),
                 QByteArray("castwell (" CASTWELL_VERSION ") stable; urgency=medium"));
    }

    // appstreamcli finds no error and no warning (it fails on either); the
    // entry launches the installed desktop entry, names the installed
    // commands and lists this version as its newest release.
    void appStreamMetadata()
    {
        const QStringList files = QDir(prefix + QStringLiteral("/share/metainfo")).entryList(QDir::Files);
        QCOMPARE(files.size(), 1);
        const QString path = prefix + QStringLiteral("/share/metainfo/") + files.first();
        const Result valid = run(QStringLiteral("appstreamcli"), {QStringLiteral("validate"), QStringLiteral("--no-net"), path});
        QVERIFY2(valid.exitCode == 0, valid.output.constData());

        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QXmlStreamReader xml(&f);
        QString id;
        QString launchable;
        QStringList binaries;
        QString newestRelease;
        while (!xml.atEnd()) {
            if (xml.readNext() != QXmlStreamReader::StartElement)
                continue;
            if (xml.name() == QLatin1String("id"))
                id = xml.readElementText();
            else if (xml.name() == QLatin1String("launchable"))
                launchable = xml.readElementText();
            else if (xml.name() == QLatin1String("binary"))
                binaries.append(xml.readElementText());
            else if (xml.name() == QLatin1String("release") && newestRelease.isEmpty())
                newestRelease = xml.attributes().value(QLatin1String("version")).toString();
        }
        QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
        QCOMPARE(files.first(), id + QStringLiteral(".metainfo.xml"));
        QVERIFY(QFileInfo::exists(prefix + QStringLiteral("/share/applications/") + launchable));
        binaries.sort();
        QCOMPARE(binaries, QDir(prefix + QStringLiteral("/bin")).entryList(QDir::Files, QDir::Name));
        QCOMPARE(newestRelease, QStringLiteral(CASTWELL_VERSION));
    }

    void iconAtThemeSize_data()
    {
        QTest::addColumn<int>("side");
        for (int side : {16, 32, 48, 64, 128, 256})
            QTest::addRow("%d", side) << side;
    }

    // The rounded square fills the picture; its corners stay clear.
    void iconAtThemeSize()
    {
        QFETCH(int, side);
        const QImage icon = QImage(iconPath(side)).convertToFormat(QImage::Format_ARGB32);
        QCOMPARE(icon.size(), QSize(side, side));
        QCOMPARE(qAlpha(icon.pixel(0, 0)), 0);
        QCOMPARE(qAlpha(icon.pixel(side / 2, side / 8)), 255);
    }

    // The scalable icon draws the same picture as the 64-pixel one.
    void scalableIconMatchesThePictures()
    {
        QSvgRenderer svg(prefix + QStringLiteral("/share/icons/hicolor/scalable/apps/")
                         + entry.value(QStringLiteral("Icon")) + QStringLiteral(".svg"));
        QVERIFY(svg.isValid());
        QCOMPARE(svg.viewBoxF().width(), svg.viewBoxF().height());
        QImage drawn(64, 64, QImage::Format_ARGB32);
        drawn.fill(Qt::transparent);
        {
            QPainter p(&drawn);
            svg.render(&p);
        }
        const QImage png = QImage(iconPath(64)).convertToFormat(QImage::Format_ARGB32);
        qint64 difference = 0;
        for (int y = 0; y < 64; ++y) {
            for (int x = 0; x < 64; ++x) {
                const QRgb a = drawn.pixel(x, y);
                const QRgb b = png.pixel(x, y);
                difference += qAbs(qRed(a) - qRed(b)) + qAbs(qGreen(a) - qGreen(b)) + qAbs(qBlue(a) - qBlue(b))
                              + qAbs(qAlpha(a) - qAlpha(b));
            }
        }
        // Anti-aliasing differs at the edges; a wrong colour or shape costs far more.
        QVERIFY2(difference < 64 * 64 * 4 * 4, qPrintable(QString::number(difference)));
    }

    void binaryFindsItsLibrariesInTheInstall_data()
    {
        QTest::addColumn<QString>("path");
        for (const char *program : {"BrivanoClient", "castwell-cast"})
            QTest::newRow(program) << prefix + QStringLiteral("/bin/") + QLatin1String(program);
        QDirIterator libs(prefix, {QStringLiteral("libcastwell_*.so*")}, QDir::Files, QDirIterator::Subdirectories);
        while (libs.hasNext()) {
            const QString path = libs.next();
            QTest::newRow(qPrintable(libs.fileName())) << path;
        }
    }

    // A search path relative to the binary only, and every library of the
    // project resolved inside the install tree.
    void binaryFindsItsLibrariesInTheInstall()
    {
        QFETCH(QString, path);
        const Result elf = run(QStringLiteral("readelf"), {QStringLiteral("-d"), path});
        QCOMPARE(elf.exitCode, 0);
        static const QRegularExpression searchPath(QStringLiteral("\\((?:RUNPATH|RPATH)\\).*\\[(.*)\\]"));
        auto it = searchPath.globalMatch(QString::fromUtf8(elf.output));
        while (it.hasNext()) {
            for (const QString &dir : it.next().captured(1).split(QLatin1Char(':')))
                QVERIFY2(dir.startsWith(QLatin1String("$ORIGIN")), qPrintable(dir));
        }

        const Result ldd = run(QStringLiteral("ldd"), {path});
        QVERIFY2(ldd.exitCode == 0 && !ldd.output.contains("not found"), ldd.output.constData());
        static const QRegularExpression resolved(QStringLiteral("libcastwell_\\S+ => (\\S+)"));
        auto lib = resolved.globalMatch(QString::fromUtf8(ldd.output));
        while (lib.hasNext()) {
            const QRegularExpressionMatch m = lib.next();
            QVERIFY2(insidePrefix(QFileInfo(m.captured(1)).canonicalFilePath()), qPrintable(m.captured(0)));
        }
        QVERIFY(!ldd.output.contains(testenv::buildDir().toUtf8()));
    }

    // It discovers by broadcast at once, so this runs only inside the lab.
    void installedClientRunsWithoutTheBuildFolder()
    {
        X11Windows windows;
        QVERIFY(windows.isValid());
        const QString client = prefix + QStringLiteral("/bin/BrivanoClient");
        // A mount namespace of the client's own, in which both folders are
        // empty; the shell gives way to the client, so the pid is the client's.
        const QString hideAndRun = QStringLiteral(
            "for d in \"$1\" \"$2\"; do if [ -d \"$d\" ]; then mount -t tmpfs hidden \"$d\" || exit 97; fi; done; "
            "shift 2; exec \"$@\"");
        QProcess p;
        p.setProcessChannelMode(QProcess::ForwardedChannels);
        // A sanitized build's leak suppressions live in the source folder,
        // which the client must not see: it gets a copy.
        QTemporaryDir sanitizerFiles;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        QString lsan = env.value(QStringLiteral("LSAN_OPTIONS"));
        static const QRegularExpression suppressions(QStringLiteral("suppressions=([^:]+)"));
        const QRegularExpressionMatch given = suppressions.match(lsan);
        if (given.hasMatch()) {
            const QString copy = sanitizerFiles.filePath(QStringLiteral("lsan.supp"));
            QVERIFY(QFile::copy(given.captured(1), copy));
            lsan.replace(given.capturedStart(1), given.capturedLength(1), copy);
            env.insert(QStringLiteral("LSAN_OPTIONS"), lsan);
        }
        p.setProcessEnvironment(env);
        p.start(QStringLiteral("unshare"),
                {QStringLiteral("--mount"), QStringLiteral("--propagation"), QStringLiteral("private"),
                 QStringLiteral("sh"), QStringLiteral("-c"), hideAndRun, QStringLiteral("sh"), testenv::buildDir(),
                 testenv::sourceDir(), client});
        QVERIFY(p.waitForStarted(5000));
        const qint64 pid = p.processId();

        const auto ended = [&p] { return p.state() == QProcess::NotRunning; };
        QTRY_VERIFY_WITH_TIMEOUT(logText().contains(" BrivanoClient Start \r\n") || ended(), 120000);
        QTRY_VERIFY_WITH_TIMEOUT(!windows.ofProcess(pid).isEmpty() || ended(), 120000);
        QVERIFY2(!ended(), qPrintable(QStringLiteral("the client ended with %1").arg(p.exitCode())));
        QCOMPARE(QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget(), client);
        QVERIFY(mountedAsTmpfs(pid, testenv::buildDir()));
        QVERIFY(mountedAsTmpfs(pid, testenv::sourceDir()));
        const QStringList libraries = mappedProjectLibraries(pid);
        QVERIFY(!libraries.isEmpty());
        for (const QString &library : libraries)
            QVERIFY2(insidePrefix(library), qPrintable(library));
        // The shell matches the window to its menu entry by this class.
        QCOMPARE(QString::fromUtf8(windows.wmClass(windows.ofProcess(pid).first())),
                 entry.value(QStringLiteral("StartupWMClass")));

        ::kill(pid_t(pid), SIGTERM);
        QVERIFY(p.waitForFinished(30000));
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), 0);
    }

private:
    bool insidePrefix(const QString &canonicalPath) const
    {
        return canonicalPath.startsWith(QFileInfo(prefix).canonicalFilePath() + QLatin1Char('/'));
    }

    QString iconPath(int side) const
    {
        return prefix + QStringLiteral("/share/icons/hicolor/%1x%1/apps/").arg(side) + entry.value(QStringLiteral("Icon"))
               + QStringLiteral(".png");
    }

    QTemporaryDir destDir;
    QString prefix;
    QMap<QString, QString> entry;
};

QTEST_MAIN(InstallTest)
#include "tst_install.moc"
