# Where an installation puts each part, and the RUNPATHs that let an installed or unpacked tree
# find its own libraries wherever it lands: the module, the platform library and the calibration
# library share one private folder, LIBDIR/kl58r; the programs reach it from BINDIR.
include(CMakePackageConfigHelpers)

set(KL58_INSTALL_CMAKEDIR "${CMAKE_INSTALL_LIBDIR}/cmake/kl58r")

set_target_properties(kl58r kl58platform calibr PROPERTIES INSTALL_RPATH "\$ORIGIN")
set_target_properties(loghost calibr_tool kl58r-settings PROPERTIES
  INSTALL_RPATH "\$ORIGIN/${KL58_BIN_TO_PKGLIB}")

# The module and the platform library with their sonames' links (kl58r.so.1, the file a host
# loads, and kl58r.so beside it); calibr.so belongs to the calibration library's package.
install(TARGETS kl58r kl58platform
  LIBRARY DESTINATION "${KL58_INSTALL_PKGLIBDIR}" COMPONENT driver)
install(TARGETS calibr
  LIBRARY DESTINATION "${KL58_INSTALL_PKGLIBDIR}" COMPONENT calibr)
install(TARGETS loghost RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}" COMPONENT host)
install(TARGETS kl58r-settings RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}" COMPONENT driver)
install(TARGETS calibr_tool RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}" COMPONENT calibr)

install(FILES ${CMAKE_SOURCE_DIR}/include/kl58r/tool_driver.h
  DESTINATION "${CMAKE_INSTALL_INCLUDEDIR}/kl58r" COMPONENT dev)
install(FILES ${CMAKE_SOURCE_DIR}/include/calibr/calib_library.h
  DESTINATION "${CMAKE_INSTALL_INCLUDEDIR}/calibr" COMPONENT dev)
# A host with windows initialises the component runtime of the platform library on its UI thread;
# any host may read a module's version record without loading it.
install(FILES ${CMAKE_SOURCE_DIR}/platform/include/kl58platform/com_runtime.h
              ${CMAKE_SOURCE_DIR}/platform/include/kl58platform/module_version.h
              ${CMAKE_SOURCE_DIR}/platform/include/kl58platform/export.h
  DESTINATION "${CMAKE_INSTALL_INCLUDEDIR}/kl58platform" COMPONENT dev)

# The minimal host, the worked example of the host-integration guide.
install(FILES ${CMAKE_SOURCE_DIR}/examples/minimal_host.c ${CMAKE_SOURCE_DIR}/examples/CMakeLists.txt
  DESTINATION "${CMAKE_INSTALL_DOCDIR}/examples" COMPONENT dev)
install(FILES ${CMAKE_SOURCE_DIR}/docs/host-integration.md ${CMAKE_SOURCE_DIR}/docs/operator-guide.md ${CMAKE_SOURCE_DIR}/CHANGELOG.md
  DESTINATION "${CMAKE_INSTALL_DOCDIR}" COMPONENT dev)

configure_package_config_file(${CMAKE_SOURCE_DIR}/cmake/kl58rConfig.cmake.in
  ${CMAKE_BINARY_DIR}/install/kl58rConfig.cmake
  INSTALL_DESTINATION "${KL58_INSTALL_CMAKEDIR}"
  PATH_VARS CMAKE_INSTALL_INCLUDEDIR KL58_INSTALL_PKGLIBDIR)
write_basic_package_version_file(${CMAKE_BINARY_DIR}/install/kl58rConfigVersion.cmake
  COMPATIBILITY SameMajorVersion ARCH_INDEPENDENT)
install(FILES ${CMAKE_BINARY_DIR}/install/kl58rConfig.cmake ${CMAKE_BINARY_DIR}/install/kl58rConfigVersion.cmake
  DESTINATION "${KL58_INSTALL_CMAKEDIR}" COMPONENT dev)

file(RELATIVE_PATH KL58_PC_TO_PREFIX "/prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig" "/prefix")
configure_file(${CMAKE_SOURCE_DIR}/cmake/kl58r.pc.in ${CMAKE_BINARY_DIR}/install/kl58r.pc @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/install/kl58r.pc
  DESTINATION "${CMAKE_INSTALL_LIBDIR}/pkgconfig" COMPONENT dev)

# Manual pages from each program's --help, made when the program is built; read as UTF-8 (the
# settings tool's example key is Cyrillic).
find_program(HELP2MAN help2man REQUIRED)
set(KL58_MAN_PAGES)
function(kl58_man_page program_target name component summary)
  set(page ${CMAKE_BINARY_DIR}/man/${name}.1)
  add_custom_command(OUTPUT ${page}.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
    # help2man runs the program itself; a sanitized build's leak report is no part of a page.
    COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0 QT_QPA_PLATFORM=offscreen
            ${HELP2MAN} --no-info --no-discard-stderr --locale=C.UTF-8 --version-string=${PROJECT_VERSION}
            --name=${summary} --output=${page} $<TARGET_FILE:${program_target}>
    COMMAND gzip -9nf ${page}
    DEPENDS ${program_target}
    COMMENT "Manual page of ${name}"
    VERBATIM)
  set(KL58_MAN_PAGES ${KL58_MAN_PAGES} ${page}.gz PARENT_SCOPE)
  install(FILES ${page}.gz DESTINATION "${CMAKE_INSTALL_MANDIR}/man1" COMPONENT ${component})
endfunction()
kl58_man_page(loghost loghost host "reference acquisition host for the KL-58-R caliper driver")
kl58_man_page(calibr_tool calibr calibr "register the calibration library and edit its stores")
kl58_man_page(kl58r-settings kl58r-settings driver "show and edit the KL-58-R driver's settings store")
# kl58-sim, the simulated tool behind a line, goes with loghost, whose pieces and libraries it shares.
set_target_properties(kl58-sim PROPERTIES INSTALL_RPATH "\$ORIGIN/${KL58_BIN_TO_PKGLIB}")
install(TARGETS kl58-sim RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}" COMPONENT host)
kl58_man_page(kl58-sim kl58-sim host "the simulated KL-58-R caliper behind a serial line, a pty or TCP")
add_custom_target(man_pages ALL DEPENDS ${KL58_MAN_PAGES})

# The operator's console is started from the desktop's menu.
if(EXISTS ${CMAKE_SOURCE_DIR}/host/loghost-console.desktop)
  install(FILES ${CMAKE_SOURCE_DIR}/host/loghost-console.desktop
    DESTINATION "${CMAKE_INSTALL_DATADIR}/applications" COMPONENT host)
  install(FILES ${CMAKE_SOURCE_DIR}/cmake/debian/loghost.svg
    DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps" COMPONENT host)
endif()

# The calibration library's package registers it for every user, read-only: the component runtime
# reads classes/{CLSID} beside the platform library when a user has no registration of their own.
set(KL58_CALIB_CLASS "{6D7A20F4-E0D4-484F-B2AB-3593C5D10F99}")
file(WRITE ${CMAKE_BINARY_DIR}/install/classes/${KL58_CALIB_CLASS} "calibr.so\n")
install(FILES ${CMAKE_BINARY_DIR}/install/classes/${KL58_CALIB_CLASS}
  DESTINATION "${KL58_INSTALL_PKGLIBDIR}/classes" COMPONENT calibr)

# Per package: the copyright and the Debian changelog, where every Debian package keeps them.
string(TIMESTAMP KL58_CHANGELOG_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
foreach(component driver calibr host dev)
  set(package "kl58r-${component}")
  if(component STREQUAL "driver")
    set(package "kl58r")
  elseif(component STREQUAL "host")
    set(package "loghost")
  endif()
  set(KL58_PACKAGE_${component} ${package})
  file(WRITE ${CMAKE_BINARY_DIR}/install/doc/${package}/changelog.Debian
    "${package} (${PROJECT_VERSION}-1) unstable; urgency=medium\n\n"
    "  * First packaged release.\n\n"
    " -- KL-58-R driver team <kl58r-drivers@example.org>  ${KL58_CHANGELOG_DATE}\n")
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/install/doc/${package}/changelog.Debian.gz
    COMMAND gzip -9nkf ${CMAKE_BINARY_DIR}/install/doc/${package}/changelog.Debian
    DEPENDS ${CMAKE_BINARY_DIR}/install/doc/${package}/changelog.Debian VERBATIM)
  list(APPEND KL58_CHANGELOGS ${CMAKE_BINARY_DIR}/install/doc/${package}/changelog.Debian.gz)
  install(FILES ${CMAKE_SOURCE_DIR}/cmake/debian/copyright
                ${CMAKE_BINARY_DIR}/install/doc/${package}/changelog.Debian.gz
    DESTINATION "${CMAKE_INSTALL_DATAROOTDIR}/doc/${package}" COMPONENT ${component})
endforeach()
add_custom_target(debian_changelogs ALL DEPENDS ${KL58_CHANGELOGS})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kl58r)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_CONTACT "KL-58-R driver team <kl58r-drivers@example.org>")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL driver calibr host dev)
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE i386)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The calibration library's and the host's binaries need libkl58platform.so.1 of the kl58r
# package: dpkg-shlibdeps, which runs in each package's staging folder, finds it in the one of
# the driver's (their Depends on kl58r come from the components' dependencies).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS "../driver${CPACK_PACKAGING_INSTALL_PREFIX}/${KL58_INSTALL_PKGLIBDIR}")
set(CPACK_DEBIAN_DRIVER_PACKAGE_NAME ${KL58_PACKAGE_driver})
set(CPACK_DEBIAN_CALIBR_PACKAGE_NAME ${KL58_PACKAGE_calibr})
set(CPACK_DEBIAN_HOST_PACKAGE_NAME ${KL58_PACKAGE_host})
set(CPACK_DEBIAN_DEV_PACKAGE_NAME ${KL58_PACKAGE_dev})
set(CPACK_DEBIAN_DEV_PACKAGE_ARCHITECTURE i386)
set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
# Each package's own description: its summary line, then the long description, whose lines
# CPack indents (an empty line becomes the paragraph mark).
set(CPACK_DEBIAN_DRIVER_DESCRIPTION "KL-58-R four-arm caliper driver module
The driver module (kl58r.so.1) that a well-logging acquisition host loads
at run time to log the four-arm profile caliper KL-58-R: channel
registration, the tool's bring-up and arm control, frame conversion to
radii, profiles and diameter, and field calibration.

With the platform library it links (windows, settings store, component
runtime) and kl58r-settings, the settings store's tool.")
set(CPACK_DEBIAN_CALIBR_DESCRIPTION "calibration library for the KL-58-R caliper driver
The component (calibr.so) in which the KL-58-R caliper driver stores and
finds the calibration coefficients of each instrument, registered for
every user of the machine, with its window for typing coefficients.

The calibr tool lists, shows, sets, exports and imports the stored
calibrations and shows or changes the library's registration.")
set(CPACK_DEBIAN_HOST_DESCRIPTION "reference acquisition host for the KL-58-R caliper driver
loghost loads the KL-58-R caliper driver module as a logging host does and
runs field calibrations and logging passes against a simulated tool, a
recording or a serial line, writing LAS 2.0, PNG and PDF logs, a summary
and the calibration certificate; with --gui the operator's console.")
set(CPACK_DEBIAN_DEV_DESCRIPTION "host boundary of the KL-58-R caliper driver (development)
What a host programmer needs to load the KL-58-R caliper driver module:
the boundary header tool_driver.h (C and C++), the calibration library's
interface, the platform library's headers for Qt hosts, a CMake package
and a pkg-config file, a minimal host in C and the integration guide.")
set(CPACK_COMPONENT_CALIBR_DEPENDS driver)
set(CPACK_COMPONENT_HOST_DEPENDS driver calibr)
set(CPACK_COMPONENT_DEV_DEPENDS driver)
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)
include(CPack)
