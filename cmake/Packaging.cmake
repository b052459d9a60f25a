# Installation and the Debian packages (cpack -G DEB):
#   kzdnfbox          the window and command-line programs, desktop entry,
#                     hicolor icons, AppStream metadata, manual pages;
#   kzdnfbox-service  the stand-in service (for development and tests).
# Dependencies come from the binaries (dpkg-shlibdeps). The icons, the screenshot
# and the compressed pages are made at build time in <build>/packaging.
if(NOT TARGET kzdnfbox OR NOT TARGET kzdnfbox-cli)
  return()
endif()

include(GNUInstallDirs)
# cpack and install take what is built: scripts/test-package builds the packaged
# targets, not the whole tree with its tests.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)
set(KZ_PKG_SRC ${PROJECT_SOURCE_DIR}/packaging)
set(KZ_PKG_OUT ${PROJECT_BINARY_DIR}/packaging)
set(KZ_SCREENSHOT_URL "https://kzdnfbox.io/screenshots/main.png"
    CACHE STRING "Published address of the screenshot named in the AppStream metadata")
file(MAKE_DIRECTORY ${KZ_PKG_OUT})

# The hicolor icons, scaled from the 256-pixel image of the program icon.
find_program(KZ_CONVERT NAMES convert REQUIRED)
set(KZ_ICON_SIZES 16 22 24 32 48 64 128 256)
set(_kz_pkg_files)
foreach(size IN LISTS KZ_ICON_SIZES)
  set(icon ${KZ_PKG_OUT}/icons/${size}/kzdnfbox.png)
  add_custom_command(OUTPUT ${icon}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${KZ_PKG_OUT}/icons/${size}
    COMMAND ${KZ_CONVERT} "${PROJECT_SOURCE_DIR}/src/ui/res/images/ICON_LOGO.ico[0]"
            -resize ${size}x${size} -strip PNG32:${icon}
    DEPENDS ${PROJECT_SOURCE_DIR}/src/ui/res/images/ICON_LOGO.ico VERBATIM)
  list(APPEND _kz_pkg_files ${icon})
  install(FILES ${icon} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
          COMPONENT kzdnfbox)
endforeach()

# The screenshot: the main window over the stand-in service's demo catalogue;
# without the service, the bare layout drawn by the layout preview.
set(KZ_SCREENSHOT ${KZ_PKG_OUT}/screenshots/main.png)
if(TARGET kzdnfbox-screenshot)
  set(_kz_shoot $<TARGET_FILE:kzdnfbox-screenshot> ${KZ_SCREENSHOT})
  set(_kz_shooter kzdnfbox-screenshot)
else()
  set(_kz_shoot $<TARGET_FILE:kzdnfbox-layout-preview> XML_MAINWND ${KZ_SCREENSHOT})
  set(_kz_shooter kzdnfbox-layout-preview)
endif()
add_custom_command(OUTPUT ${KZ_SCREENSHOT}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${KZ_PKG_OUT}/screenshots
  COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen ${_kz_shoot}
  DEPENDS ${_kz_shooter} VERBATIM)
list(APPEND _kz_pkg_files ${KZ_SCREENSHOT})

# Manual pages and the changelog, compressed the way Debian wants (no time stamp).
function(kz_gzip source output)
  add_custom_command(OUTPUT ${output}
    COMMAND sh -c "gzip -9nc '${source}' > '${output}'"
    DEPENDS ${source} VERBATIM)
endfunction()
foreach(page kzdnfbox kzdnfbox-cli kzdnfbox-service)
  kz_gzip(${KZ_PKG_SRC}/${page}.1 ${KZ_PKG_OUT}/${page}.1.gz)
  list(APPEND _kz_pkg_files ${KZ_PKG_OUT}/${page}.1.gz)
endforeach()
kz_gzip(${KZ_PKG_SRC}/changelog ${KZ_PKG_OUT}/changelog.gz)
list(APPEND _kz_pkg_files ${KZ_PKG_OUT}/changelog.gz)
add_custom_target(kz_package_files ALL DEPENDS ${_kz_pkg_files})

configure_file(${KZ_PKG_SRC}/kzdnfbox.metainfo.xml.in ${KZ_PKG_OUT}/io.kzdnfbox.KZDNFBox.metainfo.xml @ONLY)

# The player's package.
install(TARGETS kzdnfbox kzdnfbox-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT kzdnfbox)
install(FILES ${KZ_PKG_SRC}/kzdnfbox.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT kzdnfbox)
install(FILES ${KZ_PKG_OUT}/io.kzdnfbox.KZDNFBox.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo COMPONENT kzdnfbox)
install(FILES ${KZ_SCREENSHOT} DESTINATION ${CMAKE_INSTALL_DATADIR}/kzdnfbox/screenshots COMPONENT kzdnfbox)
install(FILES ${KZ_PKG_OUT}/kzdnfbox.1.gz ${KZ_PKG_OUT}/kzdnfbox-cli.1.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT kzdnfbox)
install(FILES ${KZ_PKG_SRC}/copyright ${KZ_PKG_OUT}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/kzdnfbox COMPONENT kzdnfbox)
install(FILES ${KZ_PKG_SRC}/kzdnfbox.lintian-overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
        RENAME kzdnfbox COMPONENT kzdnfbox)

# The stand-in service's package.
if(TARGET kzdnfbox-service)
  install(TARGETS kzdnfbox-service RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT service)
  install(FILES ${KZ_PKG_OUT}/kzdnfbox-service.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT service)
  install(FILES ${KZ_PKG_SRC}/copyright ${KZ_PKG_OUT}/changelog.gz
          DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/kzdnfbox-service COMPONENT service)
  install(FILES ${KZ_PKG_SRC}/kzdnfbox-service.lintian-overrides
          DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME kzdnfbox-service COMPONENT service)
  set(CPACK_COMPONENTS_ALL kzdnfbox service)
else()
  set(CPACK_COMPONENTS_ALL kzdnfbox)
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kzdnfbox)
set(CPACK_PACKAGE_VENDOR "KZDNFBox developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "KZDNFBox developers <kzdnfbox@kzdnfbox.io>")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)

set(CPACK_DEBIAN_KZDNFBOX_PACKAGE_NAME kzdnfbox)
set(CPACK_DEBIAN_KZDNFBOX_PACKAGE_SECTION utils)
# Loaded at run time, so dpkg-shlibdeps cannot see them: the X11/Wayland
# platform plugins and a font with the Chinese characters of the windows.
set(CPACK_DEBIAN_KZDNFBOX_PACKAGE_DEPENDS "qt6-qpa-plugins, fonts-wqy-microhei | fonts-noto-cjk")
# qt6-wayland: the window runs natively on a Wayland desktop (else through XWayland).
set(CPACK_DEBIAN_KZDNFBOX_PACKAGE_RECOMMENDS "wine, qt6-wayland")
set(CPACK_DEBIAN_KZDNFBOX_DESCRIPTION
  "patch box for Dungeon & Fighter (DNF) under Wine
Browse a catalogue of patches for DNF (Dungeon & Fighter) by tab, search
and page, turn patches on with a warning when two conflict, and apply them:
each package is downloaded and extracted, and its NPK files are collected
for the game's ImagePacks2 folder. Includes the window program kzdnfbox and
the command-line program kzdnfbox-cli.
Before removing this package, take the patches deployed into the game out
(kzdnfbox-cli remove --all, or 我的补丁 in the window).")

set(CPACK_DEBIAN_SERVICE_PACKAGE_NAME kzdnfbox-service)
set(CPACK_DEBIAN_SERVICE_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_SERVICE_DESCRIPTION
  "stand-in catalogue service for KZDNFBox
A local HTTPS service that plays the catalogue service (with package files
and usage reports) and the game-path query for KZDNFBox, with a generated
demo catalogue. For development, tests and demonstrations; not needed to
play.")

include(CPack)
