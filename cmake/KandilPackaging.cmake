# The Debian package: the program folder /opt/kandil, the commands in /usr/bin, the desktop entry
# and the icon. scripts/package builds the programs and runs CPack with this configuration.

set(KANDIL_PROGRAM_FOLDER opt/kandil)

install(TARGETS Kandil kandil-cli RUNTIME DESTINATION ${KANDIL_PROGRAM_FOLDER})
# The form's font, in the "fonts" folder beside the program where it looks for it.
install(FILES ${KANDIL_FORM_FONT_DIR}/KandilTahoma.ttf ${KANDIL_FORM_FONT_DIR}/KandilTahoma-Bold.ttf
        DESTINATION ${KANDIL_PROGRAM_FOLDER}/fonts)

# The commands are links into the program folder: the program finds its folder through the link.
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/packaging)
function(kandil_install_command name program)
    file(CREATE_LINK /${KANDIL_PROGRAM_FOLDER}/${program} ${CMAKE_BINARY_DIR}/packaging/${name} SYMBOLIC)
    install(FILES ${CMAKE_BINARY_DIR}/packaging/${name} DESTINATION usr/bin)
endfunction()
kandil_install_command(kandil Kandil)
kandil_install_command(kandil-cli kandil-cli)

install(FILES ${PROJECT_SOURCE_DIR}/packaging/kandil.desktop DESTINATION usr/share/applications)
install(FILES ${PROJECT_SOURCE_DIR}/src/app/resources/images/kandil.svg
        DESTINATION usr/share/icons/hicolor/scalable/apps)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kandil)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /)
set(CPACK_PACKAGE_CONTACT "Kandil <kandil@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "e-Beyanname assistant for accountants")
set(CPACK_PACKAGE_DESCRIPTION "Kandil shows the e-Beyanname portal in its own window, reads the declaration
lists with all their result pages and downloads the declaration and accrual
documents into a storage folder under systematic names.")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
# The linked libraries come from dpkg-shlibdeps. Named here is what the programs load without linking
# it: the SVG plugins that draw every icon and the system's certificate authorities for the HTTPS
# requests. The form's font comes with the package.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6svg6, ca-certificates")
# Qt's own buttons and dialogs in Turkish.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n")
execute_process(COMMAND dpkg --print-architecture OUTPUT_VARIABLE KANDIL_DEB_ARCH OUTPUT_STRIP_TRAILING_WHITESPACE)
set(CPACK_DEBIAN_FILE_NAME kandil_${PROJECT_VERSION}_${KANDIL_DEB_ARCH}.deb)
include(CPack)
