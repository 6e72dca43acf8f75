/*
 * Gives pointer samples either from the X server, queried over its own connection, or from the
 * cast stream's DesktopPointer; the kind given at construction sets which member exists.
 */
#include "PointerSource.h"

#include "DesktopPointer.h"
#include "DisplaySession.h"
#include "XcbConnection.h"

PointerSource::Kind PointerSource::choose()
{
    return displaySession() == DisplaySession::Wayland ? Kind::CastStream : Kind::XServer;
}

PointerSource::PointerSource(Kind kind, std::shared_ptr<const DesktopPointer> stream)
{
    if (kind == Kind::CastStream) {
        m_stream = std::move(stream);
        return;
    }
    m_connection = std::make_unique<XcbConnection>();
    m_xserver = std::make_unique<PointerState>(*m_connection);
}

PointerSource::~PointerSource() = default;

PointerSample PointerSource::sample() const
{
    if (m_xserver)
        return m_xserver->sample();
    // A CastStream source built without a stream returns a default, invalid sample.
    return m_stream ? m_stream->latest() : PointerSample();
}
