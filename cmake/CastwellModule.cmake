# castwell_static_module(NAME): a static library of the *.cpp, *.h and *.ui
# files of the calling folder, or an empty interface target while the folder
# holds none yet.
function(castwell_static_module name)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h
       ${CMAKE_CURRENT_SOURCE_DIR}/*.ui)
  if(sources)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC castwell_app castwell_engine Qt5::Widgets Qt5::Network)
    castwell_use_shared_pch(${name})
  else()
    add_library(${name} INTERFACE)
  endif()
endfunction()
