#include "DialogLocator.h"

namespace {

// The desktop behind the dialog: GNOME's dark blue background.
bool isDesktop(QRgb p)
{
    return qBlue(p) > qRed(p) + 40 && qRed(p) < 80;
}

bool isShareBlue(QRgb p)
{
    return qBlue(p) > qRed(p) + 60 && qBlue(p) > 180;
}

bool isFullBlue(QRgb p)
{
    return qBlue(p) > qRed(p) + 120;
}

bool isWhite(QRgb p)
{
    return qRed(p) >= 254 && qGreen(p) >= 254 && qBlue(p) >= 254;
}

// From the centre outwards to the first desktop pixel.
int edge(const QImage &screen, QPoint from, QPoint step)
{
    QPoint at = from;
    while (screen.rect().contains(at + step) && !isDesktop(screen.pixel(at + step)))
        at += step;
    return step.x() ? at.x() : at.y();
}

} // namespace

std::optional<ShareDialog> findShareDialog(const QImage &screen)
{
    if (screen.isNull())
        return std::nullopt;
    const QPoint centre = screen.rect().center();
    if (isDesktop(screen.pixel(centre)))
        return std::nullopt;
    ShareDialog dialog;
    dialog.frame = QRect(QPoint(edge(screen, centre, {-1, 0}), edge(screen, centre, {0, -1})),
                         QPoint(edge(screen, centre, {1, 0}), edge(screen, centre, {0, 1})));
    if (dialog.frame.width() < 200 || dialog.frame.height() < 150 || dialog.frame.width() > screen.width() / 2)
        return std::nullopt;

    // Share: the blue area in the right half of the header bar.
    const int headerBottom = dialog.frame.top() + 50;
    QRect blue;
    int fullBlue = 0;
    for (int y = dialog.frame.top(); y < headerBottom; ++y) {
        for (int x = dialog.frame.center().x(); x <= dialog.frame.right(); ++x) {
            const QRgb p = screen.pixel(x, y);
            if (isShareBlue(p)) {
                blue |= QRect(x, y, 1, 1);
                fullBlue += isFullBlue(p);
            }
        }
    }
    if (blue.width() < 20 || blue.height() < 10)
        return std::nullopt;
    dialog.share = blue.center();
    dialog.shareEnabled = fullBlue > blue.width() * blue.height() / 2;
    // Cancel mirrors Share on the left of the header bar.
    dialog.cancel = QPoint(dialog.frame.left() + (dialog.frame.right() - dialog.share.x()), dialog.share.y());

    // The runs of white below the header down the middle: the list's rows.
    // A chosen row turns grey, and a list can be empty (the window picker
    // where no shell lists the windows): then only the header matters.
    int runStart = -1;
    for (int y = headerBottom; y <= dialog.frame.bottom(); ++y) {
        if (isWhite(screen.pixel(centre.x(), y))) {
            if (runStart < 0)
                runStart = y;
            continue;
        }
        if (runStart >= 0 && y - runStart >= 20)
            dialog.rows << QPoint(centre.x(), (runStart + y) / 2);
        runStart = -1;
    }
    if (!dialog.rows.isEmpty())
        dialog.firstRow = dialog.rows.first();
    return dialog;
}

namespace {

// The switch's track: blue when on, a light grey when off.
bool isSwitchTrack(QRgb p)
{
    if (isFullBlue(p))
        return true;
    return qRed(p) == qGreen(p) && qGreen(p) == qBlue(p) && qRed(p) >= 215 && qRed(p) <= 230;
}

} // namespace

std::optional<RemoteDesktopDialog> findRemoteDesktopDialog(const QImage &screen)
{
    const std::optional<ShareDialog> share = findShareDialog(screen);
    if (!share)
        return std::nullopt;
    RemoteDesktopDialog dialog;
    dialog.frame = share->frame;
    dialog.cancel = share->cancel;
    dialog.share = share->share;

    // Below the header, in the right half: horizontal runs as long as the
    // switch is wide (the rows' borders run much longer, text and the check
    // mark are dark or short).
    const int headerBottom = dialog.frame.top() + 50;
    QRect track;
    for (int y = headerBottom; y <= dialog.frame.bottom(); ++y) {
        int runStart = -1;
        for (int x = dialog.frame.center().x(); x <= dialog.frame.right() + 1; ++x) {
            const bool in = x <= dialog.frame.right() && isSwitchTrack(screen.pixel(x, y));
            if (in && runStart < 0)
                runStart = x;
            if (!in && runStart >= 0) {
                const int length = x - runStart;
                if (length >= 20 && length <= 70)
                    track |= QRect(runStart, y, length, 1);
                runStart = -1;
            }
        }
    }
    if (track.width() < 30 || track.width() > 70 || track.height() < 15 || track.height() > 40)
        return std::nullopt;
    dialog.interaction = track.center();
    // The track's left end: blue when on (the knob is then on the right).
    int blue = 0;
    for (int x = track.left(); x < track.left() + 10; ++x)
        blue += isFullBlue(screen.pixel(x, track.center().y()));
    dialog.interactionOn = blue >= 5;
    return dialog;
}
