#include "PackageInstaller.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace {

// Where program is found now, empty when nowhere: a name is looked up on
// PATH as it is at this moment, a path must be an executable file.
QString resolvedProgram(const QString &program)
{
    if (!program.contains(QLatin1Char('/')))
        return QStandardPaths::findExecutable(program);
    const QFileInfo file(program);
    return file.isFile() && file.isExecutable() ? file.absoluteFilePath() : QString();
}

} // namespace

QVector<PackageInstaller::Launcher> PackageInstaller::launchers(const QString &configured)
{
    QVector<Launcher> list;
    if (!configured.isEmpty())
        list.append({configured, {}});
    // GNOME Software installs a local .deb through PackageKit; xdg-open last,
    // since a desktop may give .deb files to an archive viewer.
    list.append({QStringLiteral("gnome-software"), {QStringLiteral("--local-filename")}});
    list.append({QStringLiteral("xdg-open"), {}});
    return list;
}

PackageInstaller::PackageInstaller(QObject *parent)
    : QObject(parent)
{
    m_wait.setSingleShot(true);
    connect(&m_wait, &QTimer::timeout, this, &PackageInstaller::waitOver);
}

PackageInstaller::~PackageInstaller()
{
    endLauncher();
}

void PackageInstaller::open(const QString &packagePath)
{
    endLauncher();
    m_packagePath = packagePath;
    m_failures.clear();
    m_pending = launchers(qEnvironmentVariable("CASTWELL_PACKAGE_INSTALLER").trimmed());
    tryNext();
}

void PackageInstaller::tryNext()
{
    while (!m_pending.isEmpty()) {
        const Launcher launcher = m_pending.takeFirst();
        const QString program = resolvedProgram(launcher.program);
        if (program.isEmpty()) {
            m_failures.append(launcher.program + QStringLiteral(": not found"));
            continue;
        }
        m_current = program;
        m_process = std::make_unique<QProcess>();
        // Nothing of ours for it to read or fill: a launcher that outlives
        // this process must not write into a pipe nobody reads.
        m_process->setStandardInputFile(QProcess::nullDevice());
        m_process->setStandardOutputFile(QProcess::nullDevice());
        m_process->setStandardErrorFile(QProcess::nullDevice());
        // Queued, since QProcess may report a failed start from inside
        // start(); a report that arrives after its launcher was judged is
        // dropped by the attempt number.
        const int attempt = ++m_attempt;
        connect(m_process.get(), &QProcess::errorOccurred, this,
                [this, attempt](QProcess::ProcessError error) {
                    if (attempt == m_attempt && error == QProcess::FailedToStart)
                        launcherFailedToStart();
                },
                Qt::QueuedConnection);
        connect(m_process.get(), QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), this,
                [this, attempt](int exitCode, QProcess::ExitStatus status) {
                    if (attempt == m_attempt)
                        launcherFinished(exitCode, int(status));
                },
                Qt::QueuedConnection);
        m_process->start(program, launcher.arguments + QStringList{m_packagePath});
        m_wait.start(m_waitMs);
        return;
    }
    const QString packagePath = m_packagePath;
    emit failed(packagePath, m_failures.join(QStringLiteral("; ")));
}

void PackageInstaller::launcherFinished(int exitCode, int exitStatus)
{
    if (!m_process)
        return;
    if (exitStatus == QProcess::CrashExit) {
        rejected(QStringLiteral("crashed"));
        return;
    }
    if (exitCode != 0) {
        rejected(QStringLiteral("exited with %1").arg(exitCode));
        return;
    }
    m_wait.stop();
    ++m_attempt;
    m_process.reset();
    const QString packagePath = m_packagePath;
    emit handedOver(packagePath, m_current);
}

void PackageInstaller::launcherFailedToStart()
{
    if (!m_process)
        return;
    rejected(QStringLiteral("cannot be started: ") + m_process->errorString());
}

void PackageInstaller::waitOver()
{
    if (!m_process)
        return;
    if (m_process->state() == QProcess::NotRunning) {
        // Ended just now; its report is still queued.
        if (m_process->error() == QProcess::FailedToStart)
            launcherFailedToStart();
        else
            launcherFinished(m_process->exitCode(), int(m_process->exitStatus()));
        return;
    }
    // Still running: an installer window is open. It is left to run on, past
    // this process's end; the object goes once it ends while we still run.
    ++m_attempt;
    QProcess *launched = m_process.release();
    launched->disconnect(this);
    connect(launched, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), launched,
            &QObject::deleteLater);
    const QString packagePath = m_packagePath;
    emit handedOver(packagePath, m_current);
}

void PackageInstaller::rejected(const QString &why)
{
    m_wait.stop();
    ++m_attempt;
    m_failures.append(m_current + QStringLiteral(": ") + why);
    m_process.reset();
    tryNext();
}

void PackageInstaller::endLauncher()
{
    m_wait.stop();
    ++m_attempt;
    m_pending.clear();
    if (!m_process)
        return;
    m_process->disconnect(this);
    if (m_process->state() != QProcess::NotRunning) {
        m_process->kill();
        m_process->waitForFinished(1000);
    }
    m_process.reset();
}
