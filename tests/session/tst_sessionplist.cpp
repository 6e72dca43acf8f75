/*
 * Checks the session's property-list code by decoding it with libplist itself. The output of
 * buildMachinePlist is decoded back to check the order of the stream's keys, that machine_name is
 * stored as data bytes, and that window8upVersion is left out when its flag is off.
 * parseAudioSetupReply is given bodies built by replyBody, or raw bytes, and its dataPort and
 * mousePort are compared with each row's numbers, where -1 means a port it did not take.
 */
#include "SessionPlist.h"

#include <plist/plist.h>

#include <QtTest>

namespace {

// A reply body {"streams":[{...}]} with the given entries.
QByteArray replyBody(const std::function<void(plist_t)> &fill)
{
    // Each dict or array set into root becomes part of its tree, so the single plist_free at the
    // end frees all three nodes.
    plist_t root = plist_new_dict();
    plist_t streams = plist_new_array();
    plist_t stream = plist_new_dict();
    fill(stream);
    plist_array_append_item(streams, stream);
    plist_dict_set_item(root, "streams", streams);
    char *bin = nullptr;
    uint32_t length = 0;
    plist_to_bin(root, &bin, &length);
    QByteArray out(bin, int(length));
    plist_to_bin_free(bin);
    plist_free(root);
    return out;
}

// Gives the keys of streams[0] in the order the dictionary iterator yields them; libplist
// allocates each key, so it is freed once copied.
QStringList keysOfStream(const QByteArray &body)
{
    plist_t root = nullptr;
    plist_from_bin(body.constData(), uint32_t(body.size()), &root);
    plist_t stream = plist_array_get_item(plist_dict_get_item(root, "streams"), 0);
    QStringList keys;
    plist_dict_iter it = nullptr;
    plist_dict_new_iter(stream, &it);
    for (;;) {
        char *key = nullptr;
        plist_t value = nullptr;
        plist_dict_next_item(stream, it, &key, &value);
        // A null key marks the end of the dictionary.
        if (!key)
            break;
        keys << QString::fromUtf8(key);
        free(key);
    }
    free(it);
    plist_free(root);
    return keys;
}

} // namespace

class SessionPlistTest : public QObject
{
    Q_OBJECT

private slots:
    void machineBodyHasItsKeysInOrderAndDataWithoutTerminator()
    {
        // The name has non-ASCII characters and a space, so the byte comparison below checks that
        // it is encoded as UTF-8.
        MachineInfo info{QStringLiteral("会议室 3"), QStringLiteral("10.0.0.5"), QStringLiteral("aa:bb:cc:dd:ee:ff"),
                         QStringLiteral("1.0.0.0"), true};
        const QByteArray body = buildMachinePlist(info);
        QVERIFY(body.startsWith("bplist00"));
        QCOMPARE(keysOfStream(body), QStringList({"type", "windowStream", "window8upVersion", "machine_name",
                                                  "machine_ip", "machine_mac_address", "machine_version"}));
        plist_t root = nullptr;
        plist_from_bin(body.constData(), uint32_t(body.size()), &root);
        plist_t name = plist_dict_get_item(plist_array_get_item(plist_dict_get_item(root, "streams"), 0), "machine_name");
        QCOMPARE(plist_get_node_type(name), PLIST_DATA);
        char *bytes = nullptr;
        uint64_t length = 0;
        plist_get_data_val(name, &bytes, &length);
        // The stored length must equal the UTF-8 byte count exactly, so no terminating zero byte
        // may be counted into the data.
        QCOMPARE(QByteArray(bytes, int(length)), info.name.toUtf8());
        free(bytes);
        plist_free(root);

        // With the flag off, the key is left out rather than written as false.
        info.window8up = false;
        QVERIFY(!keysOfStream(buildMachinePlist(info)).contains(QStringLiteral("window8upVersion")));
    }

    void audioReplyPorts_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("data");
        QTest::addColumn<int>("mouse");
        QTest::newRow("all ports") << replyBody([](plist_t s) {
            plist_dict_set_item(s, "dataPort", plist_new_uint(51070));
            plist_dict_set_item(s, "mousePort", plist_new_uint(51050));
        }) << 51070 << 51050;
        QTest::newRow("no mouse port") << replyBody([](plist_t s) {
            plist_dict_set_item(s, "dataPort", plist_new_uint(7000));
        }) << 7000 << -1;
        // A port of 0 comes back as 0; only a port that is not taken gives -1.
        QTest::newRow("data port 0") << replyBody([](plist_t s) {
            plist_dict_set_item(s, "dataPort", plist_new_uint(0));
        }) << 0 << -1;
        // 65616 and 2^40 do not fit a 16-bit port, so both must give -1; cutting 65616 to 16 bits
        // would give 80 instead.
        QTest::newRow("out of range ignored") << replyBody([](plist_t s) {
            plist_dict_set_item(s, "dataPort", plist_new_uint(65536 + 80));
            plist_dict_set_item(s, "mousePort", plist_new_uint(1ull << 40));
        }) << -1 << -1;
        QTest::newRow("not an unsigned integer") << replyBody([](plist_t s) {
            plist_dict_set_item(s, "dataPort", plist_new_string("51070"));
        }) << -1 << -1;
        // Bytes that are not a binary property list, and an empty body, give -1 for both ports.
        QTest::newRow("not a property list") << QByteArray("RTSP/1.0 200 OK") << -1 << -1;
        QTest::newRow("empty") << QByteArray() << -1 << -1;
    }
    void audioReplyPorts()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, data);
        QFETCH(int, mouse);
        const AudioSetupPorts ports = parseAudioSetupReply(body);
        QCOMPARE(ports.dataPort, data);
        QCOMPARE(ports.mousePort, mouse);
    }
};

QTEST_GUILESS_MAIN(SessionPlistTest)
#include "tst_sessionplist.moc"
