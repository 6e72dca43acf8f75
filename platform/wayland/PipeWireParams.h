#pragma once

#include <spa/pod/builder.h>

// The parameters a consumer of raw video in shared memory gives a PipeWire
// stream: the formats it takes (32-bit BGR or RGB, any size) and, once a
// format is agreed, its buffers (memfd or plain memory) and the metadata it
// reads (header, crop, pointer). Each returns a pod built in b, null when b
// has no room.
namespace PipeWireParams {

// Largest pointer image the stream's metadata may make room for. Producers
// offer one fixed size (mutter: 64 or 384 pixels square), which must lie in
// the range asked for, or no pointer metadata is sent at all.
constexpr int MaxCursorMetaSide = 1024;

// Any size, 1920 x 1080 preferred: the producer's size is what it sends.
const spa_pod *enumFormat(spa_pod_builder *b);
// Only the size given (width x height > 0): a producer that takes its size
// from the consumer (mutter's virtual monitor) makes the screen that large.
// An empty size is the offer above.
const spa_pod *enumFormat(spa_pod_builder *b, int width, int height);
const spa_pod *buffers(spa_pod_builder *b);
const spa_pod *headerMeta(spa_pod_builder *b);
const spa_pod *cropMeta(spa_pod_builder *b);
const spa_pod *cursorMeta(spa_pod_builder *b);
// Bytes of cursor metadata holding a pointer image of width x height.
int cursorMetaSize(int width, int height);

} // namespace PipeWireParams
