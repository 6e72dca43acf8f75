/*
 * Wraps one X connection's view of the RandR screen. It reads and sets the framebuffer size,
 * lists, adds and deletes RandR 1.5 monitors, and keeps state in root-window properties so that
 * another process can undo it. The constructor reads the size from the connection set-up; after
 * that m_size changes only through resize, so size() reflects this object's own changes rather
 * than a fresh query. Monitor names travel as atoms, interned by atom() and read back by
 * atomName(). Void requests are sent checked and waited on by check(), so each setter returns only
 * after the server has accepted or refused.
 */
#include "RandrScreen.h"

#include "RandrSupport.h"
#include "XcbReply.h"

#include <xcb/randr.h>
#include <xcb/xcbext.h>

#include <algorithm>
#include <cstdlib>

namespace {

const char FormerSizeProperty[] = "_CASTWELL_FORMER_SCREEN_SIZE";
const char SpannedCrtcProperty[] = "_CASTWELL_SPANNED_CRTC";

// libxcb-randr 1.15's xcb_randr_set_monitor_checked() hands an uninitialised
// padding entry of its request vector to libxcb, which then sends stack bytes
// or aborts, depending on what the stack held. The request is sent here with
// every entry set.
xcb_void_cookie_t setMonitorChecked(xcb_connection_t *c, xcb_window_t window, xcb_randr_monitor_info_t info,
                                    const QVector<xcb_randr_output_t> &outputs)
{
    // Following libxcb's request descriptor, this declares three data entries (parts 2 to 4) on
    // the RandR extension, with the void flag set so no reply is expected.
    static const xcb_protocol_request_t request = {3, &xcb_randr_id, XCB_RANDR_SET_MONITOR, 1};
    // Zero-initialised so that no field of the header, padding included, carries leftover stack
    // bytes.
    xcb_randr_set_monitor_request_t header = {};
    header.window = window;
    // The output count in the record must match the ids sent in parts[4].
    info.nOutput = uint16_t(outputs.size());
    // libxcb needs the two entries before the request's own for its prefix.
    struct iovec parts[5] = {};
    parts[2].iov_base = &header;
    parts[2].iov_len = sizeof(header);
    parts[3].iov_base = &info;
    parts[3].iov_len = sizeof(info);
    // An empty vector gives a zero-length entry, so the monitor claims no outputs.
    parts[4].iov_base = const_cast<xcb_randr_output_t *>(outputs.constData());
    parts[4].iov_len = size_t(outputs.size()) * sizeof(xcb_randr_output_t);
    return {xcb_send_request(c, XCB_REQUEST_CHECKED, parts + 2, &request)};
}

} // namespace

std::unique_ptr<RandrScreen> RandrScreen::open()
{
    auto connection = std::make_unique<XcbConnection>();
    // The whole open fails, returning null, when the connection, its screen or RandR 1.5 is
    // missing.
    if (!connection->isValid() || !connection->screen() || !hasRandrMonitors(connection->get()))
        return nullptr;
    return std::unique_ptr<RandrScreen>(new RandrScreen(std::move(connection)));
}

RandrScreen::RandrScreen(std::unique_ptr<XcbConnection> connection)
    : m_connection(std::move(connection))
{
    // The set-up data of a fresh connection holds the current size.
    const xcb_screen_t *s = m_connection->screen();
    // Millimetres are kept alongside pixels so that sizeFor can preserve the screen's density.
    m_size = {QSize(s->width_in_pixels, s->height_in_pixels), QSize(s->width_in_millimeters, s->height_in_millimeters)};
    // The former-size atom is interned once here; the spanned-CRTC atom is interned on each use.
    m_formerSizeAtom = atom(QString::fromLatin1(FormerSizeProperty));
}

QSize RandrScreen::maximumSize() const
{
    auto range = xcbReply(xcb_randr_get_screen_size_range_reply, c(), xcb_randr_get_screen_size_range(c(), root()));
    // A failed query gives an invalid, default QSize.
    return range ? QSize(range->max_width, range->max_height) : QSize();
}

ScreenSize RandrScreen::sizeFor(const QSize &pixels) const
{
    // Millimetres scale by the ratio of new to current pixels, rounded: 508 mm over 1920 px scaled
    // to 3840 px gives 1016 mm. A zero pixel extent gives 0 mm instead of dividing by zero.
    const auto scale = [](int mm, int px, int to) { return px > 0 ? qRound(double(mm) * to / px) : 0; };
    return {pixels, QSize(scale(m_size.millimetres.width(), m_size.pixels.width(), pixels.width()),
                          scale(m_size.millimetres.height(), m_size.pixels.height(), pixels.height()))};
}

bool RandrScreen::resize(const ScreenSize &size)
{
    // Sizes are narrowed to the request's 16-bit pixel fields. m_size changes only when the server
    // accepts the request.
    if (!check(xcb_randr_set_screen_size_checked(c(), root(), uint16_t(size.pixels.width()),
                                                 uint16_t(size.pixels.height()), uint32_t(size.millimetres.width()),
                                                 uint32_t(size.millimetres.height()))))
        return false;
    m_size = size;
    return true;
}

QVector<RandrMonitor> RandrScreen::monitors() const
{
    QVector<RandrMonitor> list;
    // The last argument asks for active monitors only. A failed query yields an empty list, which
    // callers cannot tell apart from having no monitors.
    auto reply = xcbReply(xcb_randr_get_monitors_reply, c(), xcb_randr_get_monitors(c(), root(), 1));
    if (!reply)
        return list;
    for (auto it = xcb_randr_get_monitors_monitors_iterator(reply.get()); it.rem; xcb_randr_monitor_info_next(&it)) {
        xcb_randr_monitor_info_t &m = *it.data;
        const xcb_randr_output_t *outputs = xcb_randr_monitor_info_outputs(&m);
        // Each name atom is resolved with its own round trip, and the output ids that follow each
        // record are copied.
        list.append({atomName(m.name), QRect(m.x, m.y, m.width, m.height),
                     QSize(int(m.width_in_millimeters), int(m.height_in_millimeters)), m.primary != 0,
                     m.automatic != 0, QVector<quint32>(outputs, outputs + m.nOutput)});
    }
    return list;
}

bool RandrScreen::setMonitor(const RandrMonitor &monitor)
{
    // The server refuses a monitor whose name is taken (it does not replace
    // it), so an existing one goes first and comes back if the new one fails.
    const QVector<RandrMonitor> current = monitors();
    const auto old = std::find_if(current.cbegin(), current.cend(),
                                  [&](const RandrMonitor &m) { return m.name == monitor.name; });
    // If the old monitor cannot be deleted, nothing is added and the original stays.
    if (old != current.cend() && !deleteMonitor(monitor.name))
        return false;
    if (addMonitor(monitor))
        return true;
    // The outcome of putting the old monitor back is not checked; false is returned either way.
    if (old != current.cend())
        addMonitor(*old);
    return false;
}

bool RandrScreen::addMonitor(const RandrMonitor &monitor)
{
    // Zero-initialised, so automatic stays 0: a monitor set here is always a client monitor.
    xcb_randr_monitor_info_t info = {};
    info.name = atom(monitor.name);
    info.primary = monitor.primary;
    info.x = int16_t(monitor.geometry.x());
    info.y = int16_t(monitor.geometry.y());
    info.width = uint16_t(monitor.geometry.width());
    info.height = uint16_t(monitor.geometry.height());
    info.width_in_millimeters = uint32_t(monitor.millimetres.width());
    info.height_in_millimeters = uint32_t(monitor.millimetres.height());
    // A name that could not be interned gives XCB_ATOM_NONE, and then no request is sent.
    return info.name && check(setMonitorChecked(c(), root(), info, monitor.outputs));
}

bool RandrScreen::deleteMonitor(const QString &name)
{
    const xcb_atom_t a = atom(name);
    // Same rule as addMonitor: without an atom, no request is sent.
    return a && check(xcb_randr_delete_monitor_checked(c(), root(), a));
}

bool RandrScreen::spanPrimaryOutput(const QSize &area)
{
    auto resources = xcbReply(xcb_randr_get_screen_resources_current_reply, c(),
                              xcb_randr_get_screen_resources_current(c(), root()));
    auto primary = xcbReply(xcb_randr_get_output_primary_reply, c(), xcb_randr_get_output_primary(c(), root()));
    if (!resources || !primary || !primary->output)
        return false;
    // This timestamp goes with the later queries and with the CRTC change, tying them to the
    // configuration just read.
    const xcb_timestamp_t config = resources->config_timestamp;
    auto output = xcbReply(xcb_randr_get_output_info_reply, c(), xcb_randr_get_output_info(c(), primary->output, config));
    if (!output || !output->crtc)
        return false;
    auto crtc = xcbReply(xcb_randr_get_crtc_info_reply, c(), xcb_randr_get_crtc_info(c(), output->crtc, config));
    // Spanning is attempted only when the primary output has a CRTC placed at the root origin.
    if (!crtc || crtc->x != 0 || crtc->y != 0)
        return false;

    // A mode of the output that covers the whole enlarged screen, if it has one.
    const xcb_randr_mode_info_t *modes = xcb_randr_get_screen_resources_current_modes(resources.get());
    const int modeCount = xcb_randr_get_screen_resources_current_modes_length(resources.get());
    const xcb_randr_mode_t *offered = xcb_randr_get_output_info_modes(output.get());
    xcb_randr_mode_t spanning = 0;
    // The outer loop stops at the first offered mode of exactly the requested size. The inner loop
    // looks each offered id up in the resource table, which holds the dimensions.
    for (int i = 0; i < xcb_randr_get_output_info_modes_length(output.get()) && !spanning; ++i) {
        for (int m = 0; m < modeCount; ++m) {
            if (modes[m].id == offered[i] && modes[m].width == area.width() && modes[m].height == area.height())
                spanning = offered[i];
        }
    }
    // A mode already in use is reported as false, the same as having no matching mode.
    if (!spanning || spanning == crtc->mode)
        return false;

    // The primary monitor keeps its rectangle while its CRTC grows.
    const QString name = QString::fromUtf8(reinterpret_cast<const char *>(xcb_randr_get_output_info_name(output.get())),
                                           xcb_randr_get_output_info_name_length(output.get()));
    QSize millimetres(int(output->mm_width), int(output->mm_height));
    // The millimetres come from the server's own monitor of that output when there is one,
    // otherwise from the output info.
    for (const RandrMonitor &m : monitors()) {
        if (m.automatic && m.outputs.contains(primary->output))
            millimetres = m.millimetres;
    }
    // Pinned at the origin to the CRTC's current width and height, as primary and client-set,
    // claiming only that output.
    RandrMonitor pinned{name, QRect(0, 0, crtc->width, crtc->height), millimetres, true, false, {primary->output}};
    // The server's own monitor of that output gives way to it; it keeps its
    // name, so this one needs another.
    pinned.name += QLatin1String(" primary");
    // The pinned monitor is added before the CRTC grows, so the primary area keeps its rectangle
    // instead of taking the full span.
    if (!addMonitor(pinned))
        return false;
    const xcb_randr_output_t *outputs = xcb_randr_get_crtc_info_outputs(crtc.get());
    // Position 0,0, rotation and the CRTC's outputs are kept; only the mode changes.
    auto done = xcbReply(xcb_randr_set_crtc_config_reply, c(),
                         xcb_randr_set_crtc_config(c(), output->crtc, XCB_CURRENT_TIME, config, 0, 0, spanning,
                                                   crtc->rotation, uint32_t(crtc->num_outputs), outputs));
    if (!done || done->status != XCB_RANDR_SET_CONFIG_SUCCESS) {
        deleteMonitor(name);
        return false;
    }
    // Three 32-bit values: the CRTC, its previous mode and the pinned monitor's name atom, read
    // back in that order by unspanPrimaryOutput.
    const uint32_t kept[3] = {output->crtc, crtc->mode, atom(pinned.name)};
    return check(xcb_change_property_checked(c(), XCB_PROP_MODE_REPLACE, root(), atom(QLatin1String(SpannedCrtcProperty)),
                                             XCB_ATOM_CARDINAL, 32, 3, kept));
}

bool RandrScreen::unspanPrimaryOutput()
{
    const xcb_atom_t property = atom(QLatin1String(SpannedCrtcProperty));
    // Asks for three 32-bit units, 12 bytes. A missing or differently shaped property means
    // nothing was spanned, which counts as success.
    auto kept = xcbReply(xcb_get_property_reply, c(), xcb_get_property(c(), 0, root(), property, XCB_ATOM_CARDINAL, 0, 3));
    if (!kept || kept->format != 32 || xcb_get_property_value_length(kept.get()) != 12)
        return true;
    const auto *v = static_cast<const uint32_t *>(xcb_get_property_value(kept.get()));
    auto resources = xcbReply(xcb_randr_get_screen_resources_current_reply, c(),
                              xcb_randr_get_screen_resources_current(c(), root()));
    if (!resources)
        return false;
    const xcb_timestamp_t config = resources->config_timestamp;
    auto crtc = xcbReply(xcb_randr_get_crtc_info_reply, c(), xcb_randr_get_crtc_info(c(), v[0], config));
    if (!crtc)
        return false;
    // Restores the saved mode at the CRTC's current position and rotation, with its current
    // outputs.
    auto done = xcbReply(xcb_randr_set_crtc_config_reply, c(),
                         xcb_randr_set_crtc_config(c(), v[0], XCB_CURRENT_TIME, config, crtc->x, crtc->y, v[1],
                                                   crtc->rotation, uint32_t(crtc->num_outputs),
                                                   xcb_randr_get_crtc_info_outputs(crtc.get())));
    if (!done || done->status != XCB_RANDR_SET_CONFIG_SUCCESS)
        return false;
    // The pinned monitor is deleted by its saved atom. The result is ignored, so only the property
    // removal decides what is returned.
    check(xcb_randr_delete_monitor_checked(c(), root(), v[2]));
    // The property goes last, so a failure earlier leaves it in place for another attempt.
    return check(xcb_delete_property_checked(c(), root(), property));
}

bool RandrScreen::hasFormerSize() const
{
    // isValid needs only non-negative dimensions, so an absent property (an invalid QSize) reads
    // as false while a stored 0x0 reads as true.
    return formerSize().pixels.isValid();
}

ScreenSize RandrScreen::formerSize() const
{
    auto reply = xcbReply(xcb_get_property_reply, c(),
                          xcb_get_property(c(), 0, root(), m_formerSizeAtom, XCB_ATOM_CARDINAL, 0, 4));
    // Exactly four 32-bit values (16 bytes) are accepted: width and height, then millimetre width
    // and height. Anything else reads as no former size.
    if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) != 16)
        return {};
    const auto *v = static_cast<const uint32_t *>(xcb_get_property_value(reply.get()));
    return {QSize(int(v[0]), int(v[1])), QSize(int(v[2]), int(v[3]))};
}

bool RandrScreen::setFormerSize(const ScreenSize &size)
{
    const uint32_t v[4] = {uint32_t(size.pixels.width()), uint32_t(size.pixels.height()),
                           uint32_t(size.millimetres.width()), uint32_t(size.millimetres.height())};
    // Replace mode overwrites any size saved earlier.
    return check(xcb_change_property_checked(c(), XCB_PROP_MODE_REPLACE, root(), m_formerSizeAtom,
                                             XCB_ATOM_CARDINAL, 32, 4, v));
}

bool RandrScreen::clearFormerSize()
{
    return check(xcb_delete_property_checked(c(), root(), m_formerSizeAtom));
}

xcb_atom_t RandrScreen::atom(const QString &name) const
{
    const QByteArray bytes = name.toUtf8();
    // only_if_exists is 0, so the atom is created if it does not exist yet. A failed request gives
    // XCB_ATOM_NONE.
    auto reply = xcbReply(xcb_intern_atom_reply, c(),
                          xcb_intern_atom(c(), 0, uint16_t(bytes.size()), bytes.constData()));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

QString RandrScreen::atomName(xcb_atom_t atom) const
{
    // An unknown atom or a failed request yields an empty name.
    auto reply = xcbReply(xcb_get_atom_name_reply, c(), xcb_get_atom_name(c(), atom));
    if (!reply)
        return QString();
    return QString::fromUtf8(xcb_get_atom_name_name(reply.get()), xcb_get_atom_name_name_length(reply.get()));
}

bool RandrScreen::check(xcb_void_cookie_t cookie) const
{
    // Blocks until the server has handled the request. The error, if any, is allocated by libxcb
    // and freed here.
    xcb_generic_error_t *error = xcb_request_check(c(), cookie);
    const bool ok = !error;
    std::free(error);
    return ok;
}
