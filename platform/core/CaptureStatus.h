#pragma once

// What one capture of a screen source found, the same for every source:
// a picture; no change within the wait (the previous picture stands); the
// desktop ended the share (the user stopped it, the stream's node went away,
// the portal left): nothing will come again; or the source failed.
enum class CaptureStatus { Ok = 0, Timeout = 1, Ended = 2, Error = 3 };
