# The Debian package of what cmake/Install.cmake installs: `cpack -G DEB` in
# the build folder (or the `package` target) writes castwell_VERSION_ARCH.deb.
set(CPACK_PACKAGE_NAME castwell)
# All four parts: the version the program itself reports.
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Seed ef84f142 maintainers <maintainers@users.noreply.c-seed-ef84f142.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "cast the screen and sound to a TV on the local network")
set(CPACK_PACKAGE_DESCRIPTION
  "Castwell finds receivers (televisions and interactive flat panels that run
the receiving application) on the local network, connects to one and casts
the whole desktop, an extended screen or one application window to it as
H.264 video with AAC sound. Touches, mouse and key events from the receiver
act on this computer, and a preview shows the receiver's own screen in a
window.

The castwell-cast command drives the casting engine without the main
window.")
set(CPACK_PACKAGE_INSTALL_DIRECTORY castwell)
set(CPACK_STRIP_FILES ON)

set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION video)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Programs the client starts: ping for the link quality, ip for the network
# report in the log, xdg-open for the help document and the log folder; a
# font with Chinese glyphs for the Chinese texts; the AAC-ELD encoder, from
# Debian's non-free component, which the client loads where it is installed
# and casts without sound otherwise.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS
  "iputils-ping, iproute2, xdg-utils, fonts-wqy-microhei | fonts-noto-cjk, libfdk-aac2")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

include(CPack)
