#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVector>

// Package installers the test controls in place of the desktop's: shell
// scripts in a private folder that is the whole PATH, each recording how it
// was started. CASTWELL_PACKAGE_INSTALLER is unset until configure().
class FakeLaunchers
{
public:
    enum class Behaviour {
        // Exits at once with the given code.
        Exit,
        // Runs on for StaySeconds, then leaves the file ended(name) and exits 0.
        Stay,
        // Ends with SIGSEGV.
        Crash,
    };
    static constexpr int StaySeconds = 5;

    FakeLaunchers();
    // Restores PATH and CASTWELL_PACKAGE_INSTALLER.
    ~FakeLaunchers();

    // The script's path.
    QString add(const QString &name, Behaviour behaviour, int exitCode = 0);
    // Names program (a name or a path) as the configured package installer.
    void configure(const QString &program);
    QString folder() const { return m_folder.path(); }
    // Each start in order: the program's name followed by its arguments.
    QVector<QStringList> calls() const;
    // Where a Stay launcher leaves its mark when it ends.
    QString ended(const QString &name) const;

private:
    QTemporaryDir m_folder;
    QByteArray m_path;
    bool m_hadPath = false;
    QByteArray m_configured;
    bool m_hadConfigured = false;
};
