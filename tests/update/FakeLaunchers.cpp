/*
 * Writes the /bin/sh installer scripts that the update tests start in place of real installers.
 * The constructor saves PATH and CASTWELL_PACKAGE_INSTALLER, makes the temporary folder the whole
 * PATH, and unsets the installer variable. add() writes a script there that appends one
 * tab-separated line per start to the folder's shared "calls" file; calls() parses that file. The
 * destructor puts both variables back as they were, unsetting any that were unset. These variables
 * belong to the whole process, so the object's lifetime bounds the test's changes.
 */
#include "FakeLaunchers.h"

#include <QFile>

namespace {
const char *const ConfiguredVariable = "CASTWELL_PACKAGE_INSTALLER";
} // namespace

FakeLaunchers::FakeLaunchers()
    : m_path(qgetenv("PATH"))
    , m_hadPath(qEnvironmentVariableIsSet("PATH"))
    , m_configured(qgetenv(ConfiguredVariable))
    , m_hadConfigured(qEnvironmentVariableIsSet(ConfiguredVariable))
{
    // Only what the test put there can be found: never the desktop's own.
    qputenv("PATH", QFile::encodeName(m_folder.path()));
    qunsetenv(ConfiguredVariable);
}

FakeLaunchers::~FakeLaunchers()
{
    // qgetenv gives an empty array both for unset and for empty, so the flag decides between
    // restoring and unsetting.
    if (m_hadPath)
        qputenv("PATH", m_path);
    else
        qunsetenv("PATH");
    if (m_hadConfigured)
        qputenv(ConfiguredVariable, m_configured);
    else
        qunsetenv(ConfiguredVariable);
}

QString FakeLaunchers::add(const QString &name, Behaviour behaviour, int exitCode)
{
    // PATH holds only the folder: builtins and absolute paths alone.
    QByteArray script = "#!/bin/sh\n{ printf '%s' \"${0##*/}\"; for a in \"$@\"; do printf '\\t%s' \"$a\"; done; "
                        "printf '\\n'; } >> '"
        + QFile::encodeName(m_folder.filePath(QStringLiteral("calls"))) + "'\n";
    switch (behaviour) {
    case Behaviour::Exit:
        script += "exit " + QByteArray::number(exitCode) + '\n';
        break;
    case Behaviour::Stay:
        // /bin/sleep needs its absolute path because PATH holds only the folder. The empty
        // ended(name) file appears only if the script ran to its end.
        script += "/bin/sleep " + QByteArray::number(StaySeconds) + "\n: > '" + QFile::encodeName(ended(name))
            + "'\nexit 0\n";
        break;
    case Behaviour::Crash:
        // No core file is left, and the shell signals itself, so it dies by SIGSEGV.
        script += "ulimit -c 0\nkill -SEGV $$\n";
        break;
    }
    const QString path = m_folder.filePath(name);
    QFile file(path);
    // Aborts the whole test run, since a partly written script would make every later result
    // meaningless.
    if (!file.open(QIODevice::WriteOnly) || file.write(script) != script.size())
        qFatal("cannot write %s", qPrintable(path));
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return path;
}

void FakeLaunchers::configure(const QString &program)
{
    qputenv(ConfiguredVariable, QFile::encodeName(program));
}

QVector<QStringList> FakeLaunchers::calls() const
{
    QFile file(m_folder.filePath(QStringLiteral("calls")));
    QVector<QStringList> calls;
    // No "calls" file simply means nothing was started yet, giving an empty list.
    if (!file.open(QIODevice::ReadOnly))
        return calls;
    for (const QByteArray &line : file.readAll().split('\n')) {
        // Skipping empty pieces drops the one after the last newline. For example,
        // "inst\t-i\tp.deb\n" gives one call: inst, -i, p.deb.
        if (!line.isEmpty())
            calls.append(QString::fromUtf8(line).split(QLatin1Char('\t')));
    }
    return calls;
}

QString FakeLaunchers::ended(const QString &name) const
{
    return m_folder.filePath(name + QStringLiteral(".ended"));
}
