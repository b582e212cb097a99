# kandil_add_test(NAME <name> SOURCES <files...> LIBS <targets...> [LABELS <labels...>] [TIMEOUT <seconds>]
#                 [COST <seconds>] [ARGS <Qt Test arguments...>])
# One Qt Test executable a test class, registered with CTest and run on the offscreen platform
# with the WebEngine sandbox off, as the machines that run the tests need, and without a session bus,
# so that no test reaches the keyring of the user who runs them (the keyring tests start their own). COST is about how long the
# test runs: a parallel run on a machine without CTest's timing record starts the costly tests first,
# so that a long test does not begin last and run alone.
# Under Wine, the Windows check's test programs see the build's folders on drive Z:, and draw their
# windows through Wine's own display (Qt for Windows has no offscreen platform).
# Each test program there has a folder of its own, where Qt Test finds the BLACKLIST of that program
# alone (Qt keys its entries by bare function names), made from tests/unit/wine-blacklist.
if(WIN32 AND CMAKE_CROSSCOMPILING)
    set(KANDIL_TEST_DRIVE "Z:")
    set(KANDIL_TEST_PLATFORM "windows")
    set(KANDIL_WINE_BLACKLIST ${PROJECT_SOURCE_DIR}/tests/unit/wine-blacklist)
    set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${KANDIL_WINE_BLACKLIST})
else()
    set(KANDIL_TEST_DRIVE "")
    set(KANDIL_TEST_PLATFORM "offscreen")
endif()

# The BLACKLIST of one test program under Wine: its lines of the Wine blacklist ("<program> <function>
# <reason>") as Qt Test's entries.
function(kandil_write_wine_blacklist name folder)
    file(STRINGS ${KANDIL_WINE_BLACKLIST} lines REGEX "^${name} ")
    set(entries "")
    foreach(line IN LISTS lines)
        string(REGEX REPLACE "^${name} +([^ ]+).*$" "\\1" function "${line}")
        string(APPEND entries "[${function}]\nwindows\n")
    endforeach()
    file(WRITE ${folder}/BLACKLIST "${entries}")
endfunction()

function(kandil_add_test)
    cmake_parse_arguments(T "" "NAME;TIMEOUT;COST" "SOURCES;LIBS;LABELS;ARGS" ${ARGN})
    add_executable(${T_NAME} ${T_SOURCES})
    target_link_libraries(${T_NAME} PRIVATE kandil_common Qt6::Test kandil_test_support ${T_LIBS})
    target_compile_definitions(${T_NAME} PRIVATE
        KANDIL_TEST_DATA_DIR="${KANDIL_TEST_DRIVE}${PROJECT_SOURCE_DIR}/tests/data"
        KANDIL_BINARY_DIR="${KANDIL_TEST_DRIVE}${PROJECT_BINARY_DIR}")
    kandil_register_test(${T_NAME} ${T_NAME} "${T_ARGS}" "${T_LABELS}" "${T_TIMEOUT}" "${T_COST}")
    if(KANDIL_WINE_BLACKLIST)
        set(folder ${CMAKE_CURRENT_BINARY_DIR}/${T_NAME})
        set_target_properties(${T_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${folder})
        kandil_write_wine_blacklist(${T_NAME} ${folder})
    endif()
endfunction()

# A further CTest entry for a test program of kandil_add_test: the program run with Qt Test's
# arguments (a test function of its own), so that CTest runs the parts of a long program side by side.
# kandil_add_test_run(NAME <name> TARGET <test program> ARGS <arguments...> [LABELS <labels...>]
#                     [TIMEOUT <seconds>] [COST <seconds>])
function(kandil_add_test_run)
    cmake_parse_arguments(T "" "NAME;TARGET;TIMEOUT;COST" "ARGS;LABELS" ${ARGN})
    kandil_register_test(${T_NAME} ${T_TARGET} "${T_ARGS}" "${T_LABELS}" "${T_TIMEOUT}" "${T_COST}")
endfunction()

function(kandil_register_test name target args labels timeout cost)
    add_test(NAME ${name} COMMAND ${target} ${args})
    if(NOT timeout)
        set(timeout 300)
    endif()
    set_tests_properties(${name} PROPERTIES
        TIMEOUT ${timeout}
        LABELS "${labels}"
        ENVIRONMENT "DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/kandil-test-bus;QT_QPA_PLATFORM=${KANDIL_TEST_PLATFORM};QTWEBENGINE_DISABLE_SANDBOX=1;QTWEBENGINE_CHROMIUM_FLAGS=--disable-background-networking --disable-component-update;QT_LOGGING_RULES=qt.webenginecontext.info=false")
    if(cost)
        set_tests_properties(${name} PROPERTIES COST ${cost})
    endif()
endfunction()
