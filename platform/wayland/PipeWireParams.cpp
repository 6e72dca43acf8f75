#include "PipeWireParams.h"

#include <spa/buffer/buffer.h>
#include <spa/buffer/meta.h>
#include <spa/param/buffers.h>
#include <spa/param/format.h>
#include <spa/param/param.h>
#include <spa/param/video/raw.h>
#include <spa/param/video/format.h>
#include <spa/pod/vararg.h>

namespace {

// Frames are kept only as the newest one, but the compositor drops a frame
// for which it finds no free buffer and never sends it again: with four, a
// reading thread held up on a loaded machine left mutter 43 without one (32
// frames dropped in one run, the last change of a still screen among them),
// with sixteen none was. Eight: 64 MB of shared memory at 1920x1080.
constexpr int BuffersDefault = 8;
constexpr int BuffersMin = 2;
constexpr int BuffersMax = 16;
constexpr int MaxSide = 16384;
constexpr int CursorDefaultSide = 64;

} // namespace

namespace PipeWireParams {

const spa_pod *enumFormat(spa_pod_builder *b)
{
    return enumFormat(b, 0, 0);
}

const spa_pod *enumFormat(spa_pod_builder *b, int width, int height)
{
    const bool fixed = width > 0 && height > 0 && width <= MaxSide && height <= MaxSide;
    spa_rectangle sizeDefault = fixed ? SPA_RECTANGLE(uint32_t(width), uint32_t(height)) : SPA_RECTANGLE(1920, 1080);
    spa_rectangle sizeMin = SPA_RECTANGLE(1, 1);
    spa_rectangle sizeMax = SPA_RECTANGLE(MaxSide, MaxSide);
    // The compositor sends a picture when the screen changes, at most this often.
    spa_fraction rateDefault = SPA_FRACTION(60, 1);
    spa_fraction rateMin = SPA_FRACTION(0, 1);
    spa_fraction rateMax = SPA_FRACTION(1000, 1);
    spa_pod_frame frame;
    spa_pod_builder_push_object(b, &frame, SPA_TYPE_OBJECT_Format, SPA_PARAM_EnumFormat);
    spa_pod_builder_add(b,
        SPA_FORMAT_mediaType, SPA_POD_Id(SPA_MEDIA_TYPE_video),
        SPA_FORMAT_mediaSubtype, SPA_POD_Id(SPA_MEDIA_SUBTYPE_raw),
        SPA_FORMAT_VIDEO_format,
        SPA_POD_CHOICE_ENUM_Id(5, SPA_VIDEO_FORMAT_BGRx, SPA_VIDEO_FORMAT_BGRx, SPA_VIDEO_FORMAT_BGRA,
                               SPA_VIDEO_FORMAT_RGBx, SPA_VIDEO_FORMAT_RGBA),
        0);
    if (fixed)
        spa_pod_builder_add(b, SPA_FORMAT_VIDEO_size, SPA_POD_Rectangle(&sizeDefault), 0);
    else
        spa_pod_builder_add(b, SPA_FORMAT_VIDEO_size, SPA_POD_CHOICE_RANGE_Rectangle(&sizeDefault, &sizeMin, &sizeMax), 0);
    spa_pod_builder_add(b, SPA_FORMAT_VIDEO_framerate, SPA_POD_CHOICE_RANGE_Fraction(&rateDefault, &rateMin, &rateMax),
                        0);
    return static_cast<const spa_pod *>(spa_pod_builder_pop(b, &frame));
}

const spa_pod *buffers(spa_pod_builder *b)
{
    // No DMA-BUF: the pictures are read by the processor, and there may be no GPU at all.
    const int types = (1 << SPA_DATA_MemFd) | (1 << SPA_DATA_MemPtr);
    return static_cast<const spa_pod *>(spa_pod_builder_add_object(
        b, SPA_TYPE_OBJECT_ParamBuffers, SPA_PARAM_Buffers,
        SPA_PARAM_BUFFERS_buffers, SPA_POD_CHOICE_RANGE_Int(BuffersDefault, BuffersMin, BuffersMax),
        SPA_PARAM_BUFFERS_blocks, SPA_POD_Int(1),
        SPA_PARAM_BUFFERS_dataType, SPA_POD_CHOICE_FLAGS_Int(types)));
}

const spa_pod *headerMeta(spa_pod_builder *b)
{
    return static_cast<const spa_pod *>(spa_pod_builder_add_object(
        b, SPA_TYPE_OBJECT_ParamMeta, SPA_PARAM_Meta,
        SPA_PARAM_META_type, SPA_POD_Id(SPA_META_Header),
        SPA_PARAM_META_size, SPA_POD_Int(int(sizeof(spa_meta_header)))));
}

const spa_pod *cropMeta(spa_pod_builder *b)
{
    return static_cast<const spa_pod *>(spa_pod_builder_add_object(
        b, SPA_TYPE_OBJECT_ParamMeta, SPA_PARAM_Meta,
        SPA_PARAM_META_type, SPA_POD_Id(SPA_META_VideoCrop),
        SPA_PARAM_META_size, SPA_POD_Int(int(sizeof(spa_meta_region)))));
}

const spa_pod *cursorMeta(spa_pod_builder *b)
{
    return static_cast<const spa_pod *>(spa_pod_builder_add_object(
        b, SPA_TYPE_OBJECT_ParamMeta, SPA_PARAM_Meta,
        SPA_PARAM_META_type, SPA_POD_Id(SPA_META_Cursor),
        SPA_PARAM_META_size,
        SPA_POD_CHOICE_RANGE_Int(cursorMetaSize(CursorDefaultSide, CursorDefaultSide), cursorMetaSize(1, 1),
                                 cursorMetaSize(MaxCursorMetaSide, MaxCursorMetaSide))));
}

int cursorMetaSize(int width, int height)
{
    return int(sizeof(spa_meta_cursor) + sizeof(spa_meta_bitmap)) + width * height * 4;
}

} // namespace PipeWireParams
