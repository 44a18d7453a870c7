# Installation: both programs, their manual pages, and quarnel's desktop
# entries, AppStream metainfo and icons in the places the desktop looks.
include(GNUInstallDirs)
foreach(program quarnel kestro)
  install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${PROJECT_SOURCE_DIR}/docs/man/${program}.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()
# The entry that starts quarnel, and two hidden ones that run its -divide and
# -unite switches. None names a file type, so none can become the default
# program of a file.
# Each of them, and the metainfo, with its translations (po/CMakeLists.txt).
set(translated ${PROJECT_BINARY_DIR}/po)
install(FILES ${translated}/quarnel.desktop ${translated}/quarnel-divide.desktop
              ${translated}/quarnel-unite.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
# Divide and Unite on every file, in the context menus of the file managers,
# through their own action files, which never choose a program to open with:
# the shared file-manager actions (PCManFM, Caja), Nemo's actions and
# Dolphin's service menu.
install(FILES ${translated}/actions/quarnel-divide.desktop ${translated}/actions/quarnel-unite.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/file-manager/actions)
install(FILES ${translated}/actions/quarnel-divide.nemo_action
              ${translated}/actions/quarnel-unite.nemo_action
        DESTINATION ${CMAKE_INSTALL_DATADIR}/nemo/actions)
install(FILES ${translated}/actions/quarnel.servicemenu.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/kio/servicemenus
        RENAME quarnel.desktop)
install(FILES ${translated}/quarnel.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo
        RENAME example.quarnel.Quarnel.metainfo.xml)
foreach(size 16 32 48 64 128 256)
  install(FILES ${PROJECT_SOURCE_DIR}/res/pictures/quarnel-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
          RENAME quarnel.png)
endforeach()
