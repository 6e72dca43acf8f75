# What makes the build cheaper without changing what it builds: a faster
# linker, and precompiled Qt and standard headers.

# mold, else lld: both link the hundred-odd test programs many times faster
# than GNU ld.
include(CheckLinkerFlag)
foreach(linker mold lld)
  check_linker_flag(CXX -fuse-ld=${linker} CASTWELL_HAVE_LINKER_${linker})
  if(CASTWELL_HAVE_LINKER_${linker})
    add_link_options(-fuse-ld=${linker})
    break()
  endif()
endforeach()

# The headers nearly every file includes, parsed once per build instead of
# once per file. Each platform module compiles the standard and Qt Core part
# for itself; castwell_pch_core compiles it for the programs and libraries above
# it that do without Qt Widgets, castwell_pch the whole set for those that
# link it (castwell_use_shared_pch). Neither holds QApplication or
# QGuiApplication: they change what qApp means.
set(CASTWELL_PCH_STANDARD
  <algorithm> <atomic> <chrono> <cstdint> <cstring> <functional> <memory> <optional> <vector>)
set(CASTWELL_PCH_CORE
  ${CASTWELL_PCH_STANDARD} <QtCore> <QHostAddress> <QTcpSocket> <QTcpServer> <QUdpSocket> <QNetworkDatagram>)
set(CASTWELL_PCH_WIDGETS
  <QImage> <QPainter> <QPixmap> <QFont> <QScreen> <QKeyEvent> <QMouseEvent>
  <QWidget> <QDialog> <QLabel> <QPushButton>)

# GCC takes a precompiled header only into a compile that defines every macro
# the header's own compile defined, and alike: the two are compiled with no
# more than what their users all get from linking castwell_platform (and Qt
# Widgets).
if(NOT CASTWELL_FUZZ)
  foreach(pch castwell_pch_core castwell_pch)
    set(pch_source ${CMAKE_BINARY_DIR}/${pch}.cpp)
    if(NOT EXISTS ${pch_source})
      file(WRITE ${pch_source} "// Only here to compile a shared precompiled header.\n")
    endif()
    add_library(${pch} OBJECT ${pch_source})
    target_link_libraries(${pch} PRIVATE castwell_platform)
  endforeach()
  target_precompile_headers(castwell_pch_core PRIVATE ${CASTWELL_PCH_CORE})
  target_link_libraries(castwell_pch PRIVATE Qt5::Widgets)
  target_precompile_headers(castwell_pch PRIVATE ${CASTWELL_PCH_CORE} ${CASTWELL_PCH_WIDGETS})
endif()

# Whether TARGET's compile gets Qt Widgets' usage requirements from what it
# links so far.
function(castwell_gets_widgets target out)
  get_target_property(direct ${target} LINK_LIBRARIES)
  set(pending ${direct})
  set(seen "")
  set(found FALSE)
  while(pending AND NOT found)
    list(POP_FRONT pending lib)
    if(lib STREQUAL "Qt5::Widgets")
      set(found TRUE)
    elseif(TARGET ${lib} AND NOT lib IN_LIST seen)
      list(APPEND seen ${lib})
      get_target_property(more ${lib} INTERFACE_LINK_LIBRARIES)
      if(more)
        # A static library's private links show as $<LINK_ONLY:...>; they
        # bring nothing to the compile.
        list(FILTER more EXCLUDE REGEX "^\\$<")
        list(APPEND pending ${more})
      endif()
    endif()
  endwhile()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# castwell_use_shared_pch(TARGET): compiles TARGET with the shared
# precompiled header that suits it. TARGET links castwell_platform already.
function(castwell_use_shared_pch target)
  castwell_gets_widgets(${target} widgets)
  if(widgets)
    target_precompile_headers(${target} REUSE_FROM castwell_pch)
  else()
    target_precompile_headers(${target} REUSE_FROM castwell_pch_core)
  endif()
endfunction()
