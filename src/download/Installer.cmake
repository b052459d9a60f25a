# The patch installer: package store, package extraction and NPK output on the
# install worker, driven by the download window (which owns a CPatchInstaller). Qt-free.
kz_add_library(kz_installer
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/ExtractZip.cpp
    ${CMAKE_CURRENT_LIST_DIR}/PackageFolderLock.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CPackageStore.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CInstallWorker.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CPatchInstaller.cpp
    ${CMAKE_CURRENT_LIST_DIR}/StoredPackages.cpp
  DEPS kz_download kz_archive kz_report kz_state kz_platform)
