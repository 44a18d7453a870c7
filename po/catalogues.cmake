# The program's catalogues, one per language, and where their texts come
# from: every text marked with Texts::Tr or Texts::N (text/texts.h) in the
# folders below, as lupdate finds them by those two names. Included by
# res/CMakeLists.txt, which builds the catalogues into the program, and by
# the catalogues' test.
set(QUARNEL_LANGUAGES de)
set(QUARNEL_CATALOGUES)
foreach(language ${QUARNEL_LANGUAGES})
  list(APPEND QUARNEL_CATALOGUES ${CMAKE_CURRENT_LIST_DIR}/quarnel_${language}.ts)
endforeach()
file(GLOB QUARNEL_TEXT_SOURCES CONFIGURE_DEPENDS
  ${CMAKE_CURRENT_LIST_DIR}/../platform/framework/*.[ch]*
  ${CMAKE_CURRENT_LIST_DIR}/../engine/*.[ch]*
  ${CMAKE_CURRENT_LIST_DIR}/../dialogs/*.[ch]*
  ${CMAKE_CURRENT_LIST_DIR}/../res/*.[ch]*
  ${CMAKE_CURRENT_LIST_DIR}/../shell/*.[ch]*)
list(FILTER QUARNEL_TEXT_SOURCES INCLUDE REGEX "\\.(cpp|h)$")
# Where their headers are found, so that lupdate knows the classes.
get_filename_component(QUARNEL_TEXT_INCLUDES ${CMAKE_CURRENT_LIST_DIR}/.. ABSOLUTE)
list(APPEND QUARNEL_TEXT_INCLUDES ${QUARNEL_TEXT_INCLUDES}/platform)
# No line numbers, so that a catalogue changes only where its texts do.
set(QUARNEL_LUPDATE_OPTIONS -tr-function-alias tr+=Tr,QT_TR_NOOP+=N -locations none -no-obsolete -silent)
