/*
 * Builds the reply body as a libplist dictionary and serialises it to binary plist form. The root
 * is held by a unique_ptr; the stream and array nodes become part of it once added, so freeing the
 * root frees them all.
 */
#include "AudioSetupReply.h"

#include <plist/plist.h>

#include <memory>

namespace {

struct PlistFree
{
    void operator()(void *node) const { plist_free(node); }
};

struct BinFree
{
    void operator()(char *bin) const { plist_to_bin_free(bin); }
};

} // namespace

QByteArray AudioSetupReply::body() const
{
    const std::unique_ptr<void, PlistFree> root(plist_new_dict());
    plist_t stream = plist_new_dict();
    plist_dict_set_item(stream, "type", plist_new_uint(96));
    plist_dict_set_item(stream, "dataPort", plist_new_uint(dataPort));
    plist_dict_set_item(stream, "controlPort", plist_new_uint(controlPort));
    if (withMousePort)
        plist_dict_set_item(stream, "mousePort", plist_new_uint(mousePort));
    plist_t streams = plist_new_array();
    plist_array_append_item(streams, stream);
    plist_dict_set_item(root.get(), "streams", streams);
    if (padding > 0) {
        // The filler cycles through the alphabet: padding 30 gives "a" to "z" followed by "abcd".
        QByteArray filler(padding, '\0');
        for (int i = 0; i < padding; ++i)
            filler[i] = char('a' + i % 26);
        plist_dict_set_item(root.get(), "padding", plist_new_data(filler.constData(), uint64_t(filler.size())));
    }

    char *bin = nullptr;
    uint32_t length = 0;
    plist_to_bin(root.get(), &bin, &length);
    const std::unique_ptr<char, BinFree> owner(bin);
    // A failed conversion leaves bin null and yields an empty body.
    return bin ? QByteArray(bin, int(length)) : QByteArray();
}
