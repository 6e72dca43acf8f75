#pragma once

#include <QString>
#include <QTest>

namespace testenv {

// True only inside the network lab's pc namespace, where the sole interfaces
// are loopback and the lab's own veth (LAB_PC_IF). Otherwise false, with the
// reason in *why. Every test that sends beyond loopback checks this first.
bool networkIsIsolated(QString *why = nullptr);

} // namespace testenv

// Fails the running test function unless the network is the lab's.
#define CASTWELL_REQUIRE_ISOLATED_NETWORK()                                                        \
    do {                                                                                           \
        QString castwellWhy_;                                                                      \
        if (!testenv::networkIsIsolated(&castwellWhy_))                                            \
            QFAIL(qPrintable(QStringLiteral("network not isolated: ") + castwellWhy_));            \
    } while (false)
