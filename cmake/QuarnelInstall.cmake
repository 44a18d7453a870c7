# Installation: both programs, their manual pages, and quarnel's desktop
# entries, AppStream metainfo and icons in the places the desktop looks.
include(GNUInstallDirs)
foreach(program quarnel kestro)
  install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${PROJECT_SOURCE_DIR}/docs/man/${program}.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()
# The entry that starts quarnel, and two that only file managers offer
# (Open With) to divide or unite the file at hand.
install(FILES ${PROJECT_SOURCE_DIR}/res/quarnel.desktop ${PROJECT_SOURCE_DIR}/res/quarnel-divide.desktop
              ${PROJECT_SOURCE_DIR}/res/quarnel-unite.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/res/quarnel.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo
        RENAME example.quarnel.Quarnel.metainfo.xml)
foreach(size 16 32 48 64 128 256)
  install(FILES ${PROJECT_SOURCE_DIR}/res/pictures/quarnel-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
          RENAME quarnel.png)
endforeach()
