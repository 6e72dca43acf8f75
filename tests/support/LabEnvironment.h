#pragma once

#include <QHostAddress>
#include <QString>
#include <QStringList>

class QProcess;

// The network lab that run-test.sh's "lab" flag (tests/lab/lab.sh) sets up:
// the test runs in the pc namespace, a receiver namespace sits across a veth.
namespace testenv::lab {

QString pcNamespace();     // LAB_PC_NS
QString rxNamespace();     // LAB_RX_NS
QString pcInterface();     // LAB_PC_IF
QHostAddress pcAddress();  // LAB_PC_IP
QHostAddress rxAddress();  // LAB_RX_IP
QHostAddress broadcast();  // LAB_BROADCAST, the subnet's directed broadcast
QString toolsDir();        // LAB_TOOLS, folder of in-rx.sh and rx-drop-syn.sh

// Starts program in the receiver namespace; process then is the program
// itself (no wrapper left in between), so kill() and exit codes are its own.
void startInRx(QProcess &process, const QString &program, const QStringList &arguments);

// Makes the receiver silently drop TCP SYNs to port: a connect there times
// out instead of being refused. False with the reason in *why on failure.
bool dropSynOnRx(quint16 port, QString *why = nullptr);
// Removes every rule dropSynOnRx added.
bool clearSynDrops(QString *why = nullptr);

} // namespace testenv::lab
