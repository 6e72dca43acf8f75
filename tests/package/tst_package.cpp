// The Debian package of the build: lintian finds no error in it, and it
// installs from Debian's main component alone.
#include "TestEnvironment.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

struct Result {
    int exitCode = -1;
    QByteArray output;
};

Result run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    Result r;
    if (!p.waitForFinished(240000)) {
        p.kill();
        p.waitForFinished(5000);
        return r;
    }
    r.output = p.readAll();
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return r;
}

} // namespace

class PackageTest : public QObject
{
    Q_OBJECT

private slots:
    // Into a folder of its own: the build folder is shared with the other tests.
    void initTestCase()
    {
        QVERIFY(outDir.isValid());
        const Result r = run(QStringLiteral(CASTWELL_CPACK_COMMAND),
                             {QStringLiteral("--config"), testenv::buildDir() + QStringLiteral("/CPackConfig.cmake"),
                              QStringLiteral("-G"), QStringLiteral("DEB"), QStringLiteral("-B"), outDir.path()});
        QVERIFY2(r.exitCode == 0, r.output.constData());
        const QStringList debs = QDir(outDir.path()).entryList({QStringLiteral("castwell_*.deb")}, QDir::Files);
        QCOMPARE(debs.size(), 1);
        deb = outDir.filePath(debs.first());
    }

    // Warnings are reported, not failed on.
    void lintianFindsNoError()
    {
        const Result r = run(QStringLiteral("lintian"), {QStringLiteral("--fail-on"), QStringLiteral("error"), deb});
        qInfo().noquote() << r.output;
        QVERIFY2(r.exitCode == 0, r.output.constData());
    }

    // The AAC encoder lives in Debian's non-free component: recommended, never
    // required, so that the package installs from main.
    void installsFromMainAlone()
    {
        const Result depends = run(QStringLiteral("dpkg-deb"), {QStringLiteral("--field"), deb, QStringLiteral("Depends")});
        QCOMPARE(depends.exitCode, 0);
        QVERIFY(depends.output.contains("libavcodec"));
        QVERIFY2(!depends.output.contains("fdk"), depends.output.constData());
        const Result recommends =
            run(QStringLiteral("dpkg-deb"), {QStringLiteral("--field"), deb, QStringLiteral("Recommends")});
        QVERIFY2(recommends.output.contains("libfdk-aac2"), recommends.output.constData());
    }

private:
    QTemporaryDir outDir;
    QString deb;
};

QTEST_MAIN(PackageTest)
#include "tst_package.moc"
