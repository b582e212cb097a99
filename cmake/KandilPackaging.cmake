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

# Who answers for the package, and where its maker tells about it; the maker builds with its own.
set(KANDIL_MAINTAINER "Kandil Destek <destek@example.org>" CACHE STRING
    "The package's Maintainer, as \"Name <address>\"")
set(KANDIL_HOMEPAGE "https://example.org/kandil/" CACHE STRING
    "The maker's page about Kandil (with a trailing /); the software centres' screenshot lies there")
set(KANDIL_APPSTREAM_ID "org.example.kandil" CACHE STRING
    "The software centres' id of Kandil: the maker's domain reversed, then kandil")
string(REGEX REPLACE " *<.*" "" KANDIL_DEVELOPER_NAME "${KANDIL_MAINTAINER}")

# The documentation a Debian package carries: the copyright file, the changelog made from
# CHANGELOG.md, the manual pages and the software centres' entry. Compressed files are made with
# gzip -9n, without name and time, so that every build gives the same bytes.
set(KANDIL_DOC_DIR ${CMAKE_BINARY_DIR}/packaging/doc)
file(MAKE_DIRECTORY ${KANDIL_DOC_DIR})
include(${PROJECT_SOURCE_DIR}/cmake/KandilChangelog.cmake)
set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/CHANGELOG.md)
kandil_read_changelog(${PROJECT_SOURCE_DIR}/CHANGELOG.md "${KANDIL_MAINTAINER}")
file(CONFIGURE OUTPUT ${KANDIL_DOC_DIR}/changelog CONTENT "${KANDIL_DEBIAN_CHANGELOG}")
configure_file(${PROJECT_SOURCE_DIR}/packaging/man/kandil.1.in ${KANDIL_DOC_DIR}/kandil.1 @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/packaging/kandil.metainfo.xml.in
               ${KANDIL_DOC_DIR}/${KANDIL_APPSTREAM_ID}.metainfo.xml @ONLY)

add_custom_command(OUTPUT ${KANDIL_DOC_DIR}/kandil-cli.1
    COMMAND ${CMAKE_COMMAND} -DCLI=$<TARGET_FILE:kandil-cli>
            -DTEMPLATE=${PROJECT_SOURCE_DIR}/packaging/man/kandil-cli.1.in -DOUTPUT=${KANDIL_DOC_DIR}/kandil-cli.1
            -DPROJECT_VERSION=${PROJECT_VERSION} -DKANDIL_RELEASE_DATE=${KANDIL_RELEASE_DATE}
            -P ${PROJECT_SOURCE_DIR}/cmake/KandilCliManPage.cmake
    DEPENDS kandil-cli ${PROJECT_SOURCE_DIR}/packaging/man/kandil-cli.1.in
            ${PROJECT_SOURCE_DIR}/cmake/KandilCliManPage.cmake
    COMMENT "Manual page of kandil-cli from its help"
    VERBATIM)
set(KANDIL_COMPRESSED_DOCS)
foreach(name changelog kandil.1 kandil-cli.1)
    add_custom_command(OUTPUT ${KANDIL_DOC_DIR}/${name}.gz
        COMMAND gzip -9nkf ${KANDIL_DOC_DIR}/${name}
        DEPENDS ${KANDIL_DOC_DIR}/${name}
        VERBATIM)
    list(APPEND KANDIL_COMPRESSED_DOCS ${KANDIL_DOC_DIR}/${name}.gz)
endforeach()
add_custom_target(kandil_package_docs ALL DEPENDS ${KANDIL_COMPRESSED_DOCS})

install(FILES ${PROJECT_SOURCE_DIR}/packaging/debian/copyright ${KANDIL_DOC_DIR}/changelog.gz
        DESTINATION usr/share/doc/kandil)
install(FILES ${KANDIL_DOC_DIR}/kandil.1.gz ${KANDIL_DOC_DIR}/kandil-cli.1.gz DESTINATION usr/share/man/man1)
install(FILES ${KANDIL_DOC_DIR}/${KANDIL_APPSTREAM_ID}.metainfo.xml DESTINATION usr/share/metainfo)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kandil)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /)
set(CPACK_PACKAGE_CONTACT "${KANDIL_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "e-Beyanname assistant for accountants")
set(CPACK_PACKAGE_DESCRIPTION "Kandil shows the e-Beyanname portal in its own window, reads the declaration
lists with all their result pages and downloads the declaration and accrual
documents into a storage folder under systematic names.")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
# The linked libraries come from dpkg-shlibdeps. Named here is what the programs load without linking
# it: the SVG plugins that draw every icon, the system's certificate authorities for the HTTPS
# requests and libsecret, through which QtKeychain (a linked library) reaches the Secret Service. The
# form's font comes with the package.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6svg6, libsecret-1-0, ca-certificates")
# Qt's own buttons and dialogs in Turkish; a keyring for the portal password and PIN.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n, gnome-keyring | kwalletmanager")
execute_process(COMMAND dpkg --print-architecture OUTPUT_VARIABLE KANDIL_DEB_ARCH OUTPUT_STRIP_TRAILING_WHITESPACE)
set(CPACK_DEBIAN_FILE_NAME kandil_${PROJECT_VERSION}_${KANDIL_DEB_ARCH}.deb)
include(CPack)
