#pragma once

// Marks the engine's public interface; everything else in the engine library
// stays hidden.
#if defined(KSENGINE_BUILDING)
#define KSENGINE_EXPORT __attribute__((visibility("default")))
#else
#define KSENGINE_EXPORT
#endif
