#pragma once

#include <QtGlobal>

// When the video loop may take its next picture. A compositor sends a
// picture when the screen changes, never exactly on a beat of ours: with
// fixed slots two pictures that fall into one slot lose the older one even
// when the compositor runs below the set rate. Here each grab earns its
// successor one interval later, and a grab may come up to one interval
// before that deadline, so a picture that comes early after a late one is
// taken at once; over any stretch of time no more than one grab more than
// the set rate allows is made. Times are microseconds of one monotonic clock.
class FramePacer
{
public:
    explicit FramePacer(qint64 intervalUs);

    // How long to wait at nowUs before the next grab; 0: grab now.
    qint64 waitUs(qint64 nowUs) const;
    // A grab ended at nowUs (with a picture or not).
    void grabbed(qint64 nowUs);

private:
    qint64 m_intervalUs;
    // The deadline the next grab earns against; the grab may come one
    // interval before it.
    qint64 m_dueUs = 0;
    bool m_started = false;
};
