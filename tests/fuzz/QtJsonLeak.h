#pragma once

// Qt 5.15's JSON parser leaks the earlier value of a key that an object
// repeats when that value is itself an object or array; a receiver's reply
// can do that, and the few bytes are the library's, not the client's. The
// suppression needs the full stack (Qt has no frame pointers), so this
// harness unwinds slowly on every allocation.
extern "C" const char *__lsan_default_suppressions()
{
    return "leak:QJsonDocument::fromJson\n";
}

extern "C" const char *__asan_default_options()
{
    return "fast_unwind_on_malloc=0";
}
