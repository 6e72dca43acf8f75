#pragma once

#include "FragmentHeader.h"

#include <QByteArray>

#include <optional>

// Joins the fragments of the receiver's screen pictures. A picture is handed
// on only when it came whole from a run that began cleanly: a lost or
// reordered fragment drops it, and the run recovers at the next closing
// fragment or fragment 0. The very first picture is never handed on, since
// no run has begun cleanly before it.
class PictureAssembler
{
public:
    // No JPEG of a receiver's screen comes near this; a buffer that would
    // grow past it is dropped.
    static constexpr int MaxPictureBytes = 8 << 20;

    // The one state of the process: a later preview goes on from where the
    // last one stopped.
    static PictureAssembler &shared();

    // Takes one picture fragment (a datagram of another type changes
    // nothing); a picture it completes comes back.
    std::optional<QByteArray> take(const FragmentHeader &header, const QByteArray &payload);

    qint32 lastIndexTaken() const { return previousIndex; }
    bool isRunValid() const { return runValid; }
    int bufferedBytes() const { return pictureBuffer.size(); }

private:
    void append(const QByteArray &payload);
    // A run that no closing fragment ended (every two-fragment picture, or
    // one whose closing fragment was lost) is shown only when it is whole.
    std::optional<QByteArray> unclosedRun() const;

    qint32 previousIndex = 0;
    bool runValid = false;
    QByteArray pictureBuffer;
    qint32 previousTotal = 0;
};
