#pragma once

#include <fdk-aac/aacenc_lib.h>

// The AAC-ELD encoder of libfdk-aac, loaded when first asked for. The
// library lives in Debian's non-free component, so the package only
// recommends it: where it is missing the program casts without sound.
class FdkAacLibrary
{
public:
    // The library's soname, and the Debian package that carries it.
    static constexpr const char *SoName = "libfdk-aac.so.2";
    static constexpr const char *PackageName = "libfdk-aac2";

    // The process-wide library, or null when it cannot be loaded (said
    // once in the log). Safe from any thread.
    static const FdkAacLibrary *instance();
    static bool available() { return instance() != nullptr; }

    // Loads the library of the given file name; null when it or one of its
    // functions is missing. The library stays loaded for the process.
    static const FdkAacLibrary *load(const char *fileName);

    decltype(&aacEncOpen) open = nullptr;
    decltype(&aacEncoder_SetParam) setParam = nullptr;
    decltype(&aacEncEncode) encode = nullptr;
    decltype(&aacEncInfo) info = nullptr;
    decltype(&aacEncClose) close = nullptr;
};
