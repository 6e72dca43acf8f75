#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QVector>

#include <memory>

class QProcess;

// Hands a downloaded Debian package to the desktop's package installer. The
// launchers are tried in order: the program CASTWELL_PACKAGE_INSTALLER names
// (given the package's path), GNOME Software (--local-filename), xdg-open.
// Each is started from an argument list, never through a shell. A launcher
// has taken the package when it exits with 0 within the hand-off wait, or is
// still running when the wait is over (an installer window the user is now
// working in); a missing program, one that cannot start, exits otherwise or
// crashes passes the package to the next. GUI thread only.
class PackageInstaller : public QObject
{
    Q_OBJECT

public:
    static constexpr int HandOffWaitMs = 3000;

    struct Launcher
    {
        // A name looked up on PATH, or a path.
        QString program;
        // Put before the package's path.
        QStringList arguments;
    };
    // The launchers to try, in order; configured is the program the
    // environment names, empty for none.
    static QVector<Launcher> launchers(const QString &configured);

    explicit PackageInstaller(QObject *parent = nullptr);
    // Ends a launcher still being judged; one that took the package is left
    // running, it outlives this process.
    ~PackageInstaller() override;

    // In place of HandOffWaitMs (tests).
    void setHandOffWait(int ms) { m_waitMs = ms; }

    // Starts the hand-off of packagePath; ends one still in progress.
    void open(const QString &packagePath);

signals:
    // program: the launcher that took it.
    void handedOver(const QString &packagePath, const QString &program);
    // No launcher took it; why: what became of each, in order.
    void failed(const QString &packagePath, const QString &why);

private:
    void tryNext();
    void launcherFinished(int exitCode, int exitStatus);
    void launcherFailedToStart();
    void waitOver();
    void rejected(const QString &why);
    void endLauncher();

    QString m_packagePath;
    QVector<Launcher> m_pending;
    QString m_current;
    QStringList m_failures;
    std::unique_ptr<QProcess> m_process;
    QTimer m_wait;
    int m_waitMs = HandOffWaitMs;
    // Numbers each launcher started, so that a queued report of an earlier
    // one is never taken for the current one's.
    int m_attempt = 0;
};
