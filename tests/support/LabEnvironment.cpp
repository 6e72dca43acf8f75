/*
 * Reads the lab's settings from LAB_* environment variables and runs the lab's shell helpers from
 * the LAB_TOOLS folder. An unset variable yields an empty string or a null address.
 */
#include "LabEnvironment.h"

#include <QDir>
#include <QProcess>

namespace testenv::lab {

namespace {

QString tool(const QString &name)
{
    return QDir(toolsDir()).filePath(name);
}

bool runTool(const QString &name, const QStringList &arguments, QString *why)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(tool(name), arguments);
    // Waits at most ten seconds; a timeout, a crash or a nonzero exit code all count as failure.
    const bool ok = p.waitForFinished(10000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    // With UnknownError the process ran and ended badly, so its merged output gives the reason;
    // otherwise Qt's error string says why it could not start or finish.
    if (!ok && why)
        *why = name + QLatin1Char(' ') + arguments.join(QLatin1Char(' ')) + QStringLiteral(": ")
            + (p.error() == QProcess::UnknownError ? QString::fromLocal8Bit(p.readAll()) : p.errorString());
    return ok;
}

} // namespace

QString pcNamespace() { return qEnvironmentVariable("LAB_PC_NS"); }
QString rxNamespace() { return qEnvironmentVariable("LAB_RX_NS"); }
QString pcInterface() { return qEnvironmentVariable("LAB_PC_IF"); }
QHostAddress pcAddress() { return QHostAddress(qEnvironmentVariable("LAB_PC_IP")); }
QHostAddress rxAddress() { return QHostAddress(qEnvironmentVariable("LAB_RX_IP")); }
QHostAddress broadcast() { return QHostAddress(qEnvironmentVariable("LAB_BROADCAST")); }
QString toolsDir() { return qEnvironmentVariable("LAB_TOOLS"); }

void startInRx(QProcess &process, const QString &program, const QStringList &arguments)
{
    // in-rx.sh receives the program path followed by its arguments.
    process.start(tool(QStringLiteral("in-rx.sh")), QStringList{program} + arguments);
}

bool dropSynOnRx(quint16 port, QString *why)
{
    return runTool(QStringLiteral("rx-drop-syn.sh"), {QString::number(port)}, why);
}

bool clearSynDrops(QString *why)
{
    return runTool(QStringLiteral("rx-drop-syn.sh"), {QStringLiteral("--clear")}, why);
}

} // namespace testenv::lab
