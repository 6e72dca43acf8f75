# Every build switch of the project, in one place.
option(CASTWELL_BUILD_TESTS "Build the test suite" ON)
option(CASTWELL_WERROR "Treat compiler warnings as errors" OFF)
if(NOT CMAKE_BUILD_TYPE AND NOT CMAKE_CONFIGURATION_TYPES)
  set(CMAKE_BUILD_TYPE RelWithDebInfo CACHE STRING "Build type" FORCE)
endif()

# AddressSanitizer + UndefinedBehaviorSanitizer build of everything.
option(CASTWELL_SANITIZE "Build with ASan and UBSan" OFF)
if(CASTWELL_SANITIZE)
  # -O1 after the build type's -O2: the sanitizers' checks are the point of
  # this build, and -O1 compiles it in far less time.
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined -O1)
  add_link_options(-fsanitize=address,undefined)
endif()

# libFuzzer harnesses of the parsers of the peer's bytes, and nothing else
# (configure with CC=clang CXX=clang++).
option(CASTWELL_FUZZ "Build only the fuzz harnesses" OFF)
