# The form's font where Windows' Tahoma is missing: "Kandil Tahoma", derived at build time from the
# Tahoma-metric font of the Wine fonts package with Debian's python3-fonttools (no network). The
# fonts go into the "fonts" folder beside the program, in the build tree as in the installation.

set(KANDIL_WINE_FONTS /usr/share/wine/fonts CACHE PATH "Folder of the Wine fonts package's tahoma.ttf")
foreach(source tahoma.ttf tahomabd.ttf)
    if(NOT EXISTS ${KANDIL_WINE_FONTS}/${source})
        message(FATAL_ERROR "${KANDIL_WINE_FONTS}/${source} is missing: install fonts-wine (scripts/install-deps)")
    endif()
endforeach()
# Debian's interpreter first: its python3-fonttools is not seen by other interpreters on the PATH.
find_program(KANDIL_FONT_PYTHON NAMES python3 HINTS /usr/bin)
execute_process(COMMAND ${KANDIL_FONT_PYTHON} -c "import fontTools" RESULT_VARIABLE fonttools_missing
                OUTPUT_QUIET ERROR_QUIET)
if(NOT KANDIL_FONT_PYTHON OR fonttools_missing)
    message(FATAL_ERROR "python3-fonttools is missing: install it (scripts/install-deps)")
endif()

set(KANDIL_FORM_FONT_DIR ${CMAKE_CURRENT_BINARY_DIR}/fonts CACHE INTERNAL "Where the build puts the form's font")
set(derive ${CMAKE_CURRENT_LIST_DIR}/derive-form-font.py)
set(form_fonts)
foreach(pair "tahoma.ttf;KandilTahoma.ttf" "tahomabd.ttf;KandilTahoma-Bold.ttf")
    list(GET pair 0 source)
    list(GET pair 1 target)
    add_custom_command(
        OUTPUT ${KANDIL_FORM_FONT_DIR}/${target}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${KANDIL_FORM_FONT_DIR}
        COMMAND ${KANDIL_FONT_PYTHON} ${derive} ${KANDIL_WINE_FONTS}/${source} ${KANDIL_FORM_FONT_DIR}/${target}
        DEPENDS ${derive} ${KANDIL_WINE_FONTS}/${source}
        COMMENT "Deriving ${target}"
        VERBATIM)
    list(APPEND form_fonts ${KANDIL_FORM_FONT_DIR}/${target})
endforeach()
add_custom_target(kandil_form_font DEPENDS ${form_fonts})
add_dependencies(Kandil kandil_form_font)
