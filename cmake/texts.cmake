# The texts of every language: lang/*.po compiled into one table at build
# time (tools/catalogue.py). A catalogue that lacks an entry another one
# has, or a text of the game, stops the build with the reason.
set(VANTRELLE_TEXTS_ROOT ${CMAKE_CURRENT_LIST_DIR}/..)
file(GLOB VANTRELLE_CATALOGUES CONFIGURE_DEPENDS ${VANTRELLE_TEXTS_ROOT}/lang/*.po)
set(VANTRELLE_TEXTS_TABLE ${CMAKE_BINARY_DIR}/generated/texts_table.cpp)
add_custom_command(OUTPUT ${VANTRELLE_TEXTS_TABLE}
                   COMMAND python3 ${VANTRELLE_TEXTS_ROOT}/tools/catalogue.py cpp ${VANTRELLE_TEXTS_TABLE}
                           --lang ${VANTRELLE_TEXTS_ROOT}/lang --names ${VANTRELLE_TEXTS_ROOT}/engine/texts.h
                   DEPENDS ${VANTRELLE_TEXTS_ROOT}/tools/catalogue.py ${VANTRELLE_TEXTS_ROOT}/engine/texts.h
                           ${VANTRELLE_CATALOGUES}
                   COMMENT "Compiling the text catalogues")
