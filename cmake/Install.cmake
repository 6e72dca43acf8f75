# What `cmake --install` puts under the prefix: the client and its casting
# tool in bin/, the project's shared libraries in a private folder, found
# through a RUNPATH relative to the binary, so an installed copy never reads
# the build folder. The receiver simulator stays a build-tree tool: it
# announces a fake receiver on whatever network it is started on.
#
# The private folder sits in the multiarch library folder, where Debian keeps
# a package's private architecture-dependent libraries; being outside the
# loader's search path, it needs no ldconfig run on install or removal.
if(CMAKE_LIBRARY_ARCHITECTURE)
  set(CASTWELL_INSTALL_PRIVATE_LIBDIR lib/${CMAKE_LIBRARY_ARCHITECTURE}/castwell)
else()
  set(CASTWELL_INSTALL_PRIVATE_LIBDIR lib/castwell)
endif()
file(RELATIVE_PATH bin_to_lib /${CMAKE_INSTALL_BINDIR} /${CASTWELL_INSTALL_PRIVATE_LIBDIR})

set(installed_programs BrivanoClient castwell-cast)
set(installed_libraries castwell_platform castwell_app castwell_engine)
set_target_properties(${installed_programs} PROPERTIES INSTALL_RPATH "$ORIGIN/${bin_to_lib}")
set_target_properties(${installed_libraries} PROPERTIES INSTALL_RPATH "$ORIGIN")

install(TARGETS ${installed_programs} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The client under the project's name too.
file(CREATE_LINK BrivanoClient ${CMAKE_BINARY_DIR}/castwell SYMBOLIC)
install(FILES ${CMAKE_BINARY_DIR}/castwell DESTINATION ${CMAKE_INSTALL_BINDIR})
# Shared libraries are read, not run.
install(TARGETS ${installed_libraries} LIBRARY DESTINATION ${CASTWELL_INSTALL_PRIVATE_LIBDIR}
  PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
