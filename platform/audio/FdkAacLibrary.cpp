/*
 * Loads the encoder library at run time with dlopen and fills a table with its five entry points,
 * so the program still starts where the library is absent.
 */
#include "FdkAacLibrary.h"

#include "QsLog.h"

#include <dlfcn.h>

#include <memory>

namespace {

// Casts the symbol's address to the pointer type of the member it fills; false when the symbol is
// missing.
template<typename F>
bool resolve(void *library, const char *name, F *function)
{
    *function = reinterpret_cast<F>(dlsym(library, name));
    return *function != nullptr;
}

} // namespace

const FdkAacLibrary *FdkAacLibrary::load(const char *fileName)
{
    // RTLD_NOW resolves every symbol at load; RTLD_LOCAL keeps them out of other libraries' symbol
    // lookups.
    void *library = dlopen(fileName, RTLD_NOW | RTLD_LOCAL);
    if (!library)
        return nullptr;
    auto loaded = std::make_unique<FdkAacLibrary>();
    if (!resolve(library, "aacEncOpen", &loaded->open) || !resolve(library, "aacEncoder_SetParam", &loaded->setParam)
        || !resolve(library, "aacEncEncode", &loaded->encode) || !resolve(library, "aacEncInfo", &loaded->info)
        || !resolve(library, "aacEncClose", &loaded->close)) {
        dlclose(library);
        return nullptr;
    }
    // Kept with the library for the life of the process, as the encoders
    // that use its functions may.
    return loaded.release();
}

const FdkAacLibrary *FdkAacLibrary::instance()
{
    // A function-local static is initialized once even when threads race, so the load and its
    // warning happen once.
    static const FdkAacLibrary *const library = [] {
        const FdkAacLibrary *loaded = load(SoName);
        if (!loaded)
            QLOG_WARN() << "No AAC-ELD encoder:" << SoName << "cannot be loaded, so casts carry no sound; install"
                        << PackageName << "from Debian's non-free component for sound";
        return loaded;
    }();
    return library;
}
