/*
 * Checks one PipeWire buffer and describes where its picture lies. Buffers flagged corrupted in
 * the header or chunk, without data, or with an empty chunk give nothing. A PictureSource is then
 * filled from the first data plane and the stream's size. The area comes from pictureArea with the
 * crop, and an area that pictureFits rejects also gives nothing.
 */
#include "BufferPicture.h"

#include <spa/buffer/buffer.h>
#include <spa/buffer/meta.h>

std::optional<BufferPicture> BufferPicture::of(const spa_buffer &buffer, const QSize &streamSize,
                                               PictureSource::Order order, bool cropped)
{
    // spa_buffer_find_meta_data takes a non-const pointer.
    auto *spa = const_cast<spa_buffer *>(&buffer);
    const auto *header =
        static_cast<const spa_meta_header *>(spa_buffer_find_meta_data(spa, SPA_META_Header, sizeof(spa_meta_header)));
    if (header && (header->flags & SPA_META_HEADER_FLAG_CORRUPTED))
        return std::nullopt;
    if (buffer.n_datas == 0 || !buffer.datas || streamSize.isEmpty())
        return std::nullopt;
    const spa_data &data = buffer.datas[0];
    const spa_chunk *chunk = data.chunk;
    if (!data.data || data.maxsize == 0 || !chunk || chunk->size == 0 || (chunk->flags & SPA_CHUNK_FLAG_CORRUPTED))
        return std::nullopt;

    BufferPicture picture;
    PictureSource &source = picture.source;
    source.data = static_cast<const unsigned char *>(data.data);
    source.bytes = data.maxsize;
    // An offset past the mapped size wraps into it: 5000 with maxsize 4096 gives 904.
    source.offset = chunk->offset % data.maxsize;
    // A stride of 0 means packed 4-byte rows: width 1920 gives 7680.
    source.stride = chunk->stride > 0 ? chunk->stride : streamSize.width() * 4;
    source.width = streamSize.width();
    source.height = streamSize.height();
    source.order = order;

    QRect crop;
    const auto *region =
        static_cast<const spa_meta_region *>(spa_buffer_find_meta_data(spa, SPA_META_VideoCrop, sizeof(spa_meta_region)));
    if (region && spa_meta_region_is_valid(region))
        // No wider than the buffer, so the size stays a valid int.
        crop = QRect(region->region.position.x, region->region.position.y,
                     int(qMin(region->region.size.width, uint32_t(source.width))),
                     int(qMin(region->region.size.height, uint32_t(source.height))));
    else if (region && cropped)
        return std::nullopt;
    picture.area = pictureArea(source, crop);
    if (!pictureFits(source, picture.area))
        return std::nullopt;
    return picture;
}
