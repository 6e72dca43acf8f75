/*
 * Builds the binary property-list bodies the session sends and reads the audio set-up reply. The
 * builders assemble a libplist tree under one dict and serialise it with toBinary.
 * parseAudioSetupReply first lets PlistBudget vet the receiver's bytes, then parses them and walks
 * streams[0], checking each node's type before reading it.
 */
#include "SessionPlist.h"

#include "PlistBudget.h"

#include <plist/plist.h>

#include <memory>

namespace {

// Lets PlistPtr free a whole tree with plist_free when it goes out of scope.
struct PlistDeleter {
    void operator()(plist_t node) const { plist_free(node); }
};
using PlistPtr = std::unique_ptr<void, PlistDeleter>;

// Bytes up to the first NUL, as the receiver expects no terminator.
plist_t dataNode(const QByteArray &bytes)
{
    // qstrnlen stops at the buffer's size, so bytes with no NUL are taken whole. For example, the
    // bytes h, o, s, t, NUL give a 4-byte node.
    const int length = int(qstrnlen(bytes.constData(), uint(bytes.size())));
    return plist_new_data(bytes.constData(), uint64_t(length));
}

QByteArray toBinary(plist_t root)
{
    char *bin = nullptr;
    uint32_t length = 0;
    plist_to_bin(root, &bin, &length);
    QByteArray out(bin, int(length));
    plist_to_bin_free(bin);
    return out;
}

QByteArray streamsBody(plist_t stream)
{
    PlistPtr root(plist_new_dict());
    plist_t streams = plist_new_array();
    // The array takes the stream and the dict takes the array, so freeing root releases all three.
    plist_array_append_item(streams, stream);
    plist_dict_set_item(root.get(), "streams", streams);
    return toBinary(root.get());
}

int portValue(plist_t dict, const char *key)
{
    plist_t node = plist_dict_get_item(dict, key);
    if (!node || plist_get_node_type(node) != PLIST_UINT)
        return -1;
    uint64_t value = 0;
    plist_get_uint_val(node, &value);
    // Values above 65535 give -1; 0 passes through as 0.
    return value <= 65535 ? int(value) : -1;
}

} // namespace

QByteArray buildMachinePlist(const MachineInfo &info)
{
    plist_t stream = plist_new_dict();
    plist_dict_set_item(stream, "type", plist_new_uint(110));
    plist_dict_set_item(stream, "windowStream", plist_new_bool(1));
    if (info.window8up)
        plist_dict_set_item(stream, "window8upVersion", plist_new_bool(1));
    plist_dict_set_item(stream, "machine_name", dataNode(info.name.toUtf8()));
    plist_dict_set_item(stream, "machine_ip", dataNode(info.ip.toLatin1()));
    plist_dict_set_item(stream, "machine_mac_address", dataNode(info.mac.toLatin1()));
    plist_dict_set_item(stream, "machine_version", dataNode(info.version.toLatin1()));
    return streamsBody(stream);
}

QByteArray buildAudioPlist()
{
    plist_t stream = plist_new_dict();
    plist_dict_set_item(stream, "type", plist_new_uint(96));
    plist_dict_set_item(stream, "audioFormat", plist_new_uint(16777216));
    return streamsBody(stream);
}

AudioSetupPorts parseAudioSetupReply(const QByteArray &body)
{
    AudioSetupPorts ports;
    if (body.isEmpty())
        return ports;
    // The body is the receiver's: libplist may see it only within a budget.
    ports.problem = PlistBudget().check(body);
    if (!ports.problem.isEmpty())
        return ports;
    plist_t parsed = nullptr;
    plist_from_bin(body.constData(), uint32_t(body.size()), &parsed);
    PlistPtr root(parsed);
    // parsed stays null when plist_from_bin builds nothing, and the reply is refused here.
    if (!root) {
        ports.problem = QStringLiteral("not a binary property list");
        return ports;
    }
    // Each step checks the node type before descending, so a wrong shape gives null instead of a
    // misread node.
    plist_t streams = plist_get_node_type(root.get()) == PLIST_DICT ? plist_dict_get_item(root.get(), "streams") : nullptr;
    plist_t stream = streams && plist_get_node_type(streams) == PLIST_ARRAY && plist_array_get_size(streams) >= 1
        ? plist_array_get_item(streams, 0)
        : nullptr;
    if (!stream || plist_get_node_type(stream) != PLIST_DICT) {
        ports.problem = QStringLiteral("no \"streams\" array with a dictionary");
        return ports;
    }
    ports.dataPort = portValue(stream, "dataPort");
    ports.controlPort = portValue(stream, "controlPort");
    ports.mousePort = portValue(stream, "mousePort");
    return ports;
}
