/*
 * Rebuilds pictures from fragments in one process-wide instance whose buffer, previous index,
 * previous total and run validity persist between calls; take() picks a branch by comparing each
 * index with the previous one.
 */
#include "PictureAssembler.h"

#include "QsLog.h"

PictureAssembler &PictureAssembler::shared()
{
    static PictureAssembler assembler;
    return assembler;
}

std::optional<QByteArray> PictureAssembler::take(const FragmentHeader &header, const QByteArray &payload)
{
    if (header.type != FragmentHeader::PictureType)
        return std::nullopt;
    std::optional<QByteArray> picture;
    // Closing fragment of a run past index 0: the buffer is handed on only if the run began
    // cleanly and its size matches totalSize, so a gap shows as a size mismatch.
    if (previousIndex > 0 && previousIndex < header.lastIndex && header.index == header.lastIndex) {
        previousIndex = 0;
        append(payload);
        if (runValid && pictureBuffer.size() == header.totalSize)
            picture = pictureBuffer;
        runValid = true;
        pictureBuffer.clear();
    } else if (header.index == 0 && previousIndex == 0) {
        append(payload);
    } else if (header.index == 0 && previousIndex > 0) {
        // A two-fragment run never passes the closing test above (previousIndex would have to lie
        // between 0 and 1), so it ends here.
        previousIndex = 0;
        picture = unclosedRun();
        if (picture)
            QLOG_DEBUG() << "Play imgage...";
        runValid = true;
        pictureBuffer.clear();
        append(payload);
    } else if (header.index == 0) {
        previousIndex = 0;
        runValid = false;
    } else if (header.index > 0 && header.index == qint64(previousIndex) + 1) {
        previousIndex = header.index;
        append(payload);
    } else {
        previousIndex = header.index;
        runValid = false;
    }
    previousTotal = header.totalSize;
    return picture;
}

void PictureAssembler::append(const QByteArray &payload)
{
    // Subtracting keeps the sum from overflowing int.
    if (pictureBuffer.size() > MaxPictureBytes - payload.size()) {
        pictureBuffer.clear();
        runValid = false;
        return;
    }
    pictureBuffer += payload;
}

std::optional<QByteArray> PictureAssembler::unclosedRun() const
{
    if (runValid && !pictureBuffer.isEmpty() && pictureBuffer.size() == previousTotal)
        return pictureBuffer;
    return std::nullopt;
}
