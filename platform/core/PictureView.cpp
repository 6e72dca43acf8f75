#include "PictureView.h"

PictureView PictureView::tight(const unsigned char *pixels, const QSize &size)
{
    if (!pixels || size.isEmpty())
        return PictureView();
    return PictureView{pixels, size.width() * 4, size, PictureSource::Order::Bgr};
}

PictureView PictureView::of(const PictureSource &source, const QRect &area)
{
    if (!pictureFits(source, area))
        return PictureView();
    const unsigned char *first =
        source.data + source.offset + size_t(area.y()) * size_t(source.stride) + size_t(area.x()) * 4;
    return PictureView{first, source.stride, area.size(), source.order};
}

bool PictureView::copyTo(unsigned char *dest) const
{
    if (isNull() || stride < size.width() * 4)
        return false;
    PictureSource whole;
    whole.data = data;
    whole.bytes = size_t(stride) * size_t(size.height() - 1) + size_t(size.width()) * 4;
    whole.stride = stride;
    whole.width = size.width();
    whole.height = size.height();
    whole.order = order;
    return copyPicture(whole, QRect(QPoint(0, 0), size), dest);
}
