#pragma once

#include <QByteArray>
#include <QString>

// The binary property-list bodies of the session.

struct MachineInfo {
    QString name;
    QString ip;
    QString mac;
    QString version;
    bool window8up = true;
};

// {"streams":[{"type":110,"windowStream":true,"window8upVersion":true,
//   "machine_name":<data>,"machine_ip":<data>,"machine_mac_address":<data>,
//   "machine_version":<data>}]}
QByteArray buildMachinePlist(const MachineInfo &info);
// {"streams":[{"type":96,"audioFormat":16777216}]}
QByteArray buildAudioPlist();

// The ports of the audio set-up reply; -1 where a key is absent, not an
// unsigned integer, or outside 1..65535 (0 stays 0: "no audio").
struct AudioSetupPorts {
    int dataPort = -1;
    int controlPort = -1;
    int mousePort = -1;
    // Why a body that is there gave no ports at all; empty otherwise.
    QString problem;
};
AudioSetupPorts parseAudioSetupReply(const QByteArray &body);
