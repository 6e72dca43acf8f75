# Every build switch of the project, in one place.
option(CASTWELL_BUILD_TESTS "Build the test suite" ON)
option(CASTWELL_WERROR "Treat compiler warnings as errors" OFF)
if(NOT CMAKE_BUILD_TYPE AND NOT CMAKE_CONFIGURATION_TYPES)
  set(CMAKE_BUILD_TYPE RelWithDebInfo CACHE STRING "Build type" FORCE)
endif()
