#pragma once

#include <QByteArray>

#include <optional>

class XcbConnection;

// Whether a compositing manager runs on the X display: the stand-in for
// DwmIsCompositionEnabled. Compositing managers own the selection
// _NET_WM_CM_S<screen number> of the screen they composite.
class CompositionState
{
public:
    // nullopt when there is no X display to ask.
    static std::optional<bool> isCompositing();
    // The name of that selection for the connection's default screen.
    static QByteArray selectionName(const XcbConnection &x);
};
