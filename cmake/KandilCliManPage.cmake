# cmake -DCLI=<kandil-cli> -DTEMPLATE=<kandil-cli.1.in> -DOUTPUT=<kandil-cli.1> -DPROJECT_VERSION=<version>
#       -DKANDIL_RELEASE_DATE=<date> -P KandilCliManPage.cmake
# Makes kandil-cli's manual page from the program's own help: the synopsis from the command list of
# "kandil-cli --help", a section a command from "kandil-cli COMMAND --help". The page cannot tell
# anything the program does not.

function(run_cli out)
    execute_process(COMMAND "${CLI}" ${ARGN} OUTPUT_VARIABLE text RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "kandil-cli ${ARGN} failed: ${result}")
    endif()
    set(${out} "${text}" PARENT_SCOPE)
endfunction()

# Text for roff: backslashes and hyphens escaped, no line taken for a request.
function(roff_text text out)
    string(REPLACE "\\" "\\e" text "${text}")
    string(REPLACE "-" "\\-" text "${text}")
    string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" text "${text}")
    set(${out} "${text}" PARENT_SCOPE)
endfunction()

run_cli(overview --help)
string(REGEX MATCHALL "\n  kandil-cli [^\n]+" synopses "${overview}")
if(NOT synopses)
    message(FATAL_ERROR "kandil-cli --help lists no commands")
endif()
set(KANDIL_CLI_SYNOPSIS "")
set(KANDIL_CLI_COMMANDS "")
foreach(line IN LISTS synopses)
    string(REGEX REPLACE "^\n  kandil-cli " "" synopsis "${line}")
    string(REGEX REPLACE " .*" "" command "${synopsis}")
    roff_text("${synopsis}" synopsis_roff)
    string(APPEND KANDIL_CLI_SYNOPSIS ".SY kandil\\-cli\n${synopsis_roff}\n.YS\n")
    # The help's usage line is set as text that wraps; the rest keeps its own layout.
    run_cli(help ${command} --help)
    string(REGEX MATCH "^usage: kandil-cli ([^\n]*)\n\n?(.*)$" usage "${help}")
    if(NOT usage)
        message(FATAL_ERROR "kandil-cli ${command} --help does not begin with its usage line")
    endif()
    set(usage_line "${CMAKE_MATCH_1}")
    set(help_body "${CMAKE_MATCH_2}")
    roff_text("${usage_line}" usage_roff)
    roff_text("${help_body}" help_roff)
    roff_text("${command}" command_roff)
    string(APPEND KANDIL_CLI_COMMANDS ".SS ${command_roff}\n.SY kandil\\-cli\n${usage_roff}\n.YS\n.PP\n.nf\n${help_roff}.fi\n")
endforeach()
string(APPEND KANDIL_CLI_SYNOPSIS ".SY kandil\\-cli\n.I COMMAND\n.B \\-\\-help\n.YS\n.SY kandil\\-cli\n.B \\-\\-help\n.YS\n"
              ".SY kandil\\-cli\n.B \\-\\-version\n.YS")
string(STRIP "${KANDIL_CLI_COMMANDS}" KANDIL_CLI_COMMANDS)
configure_file("${TEMPLATE}" "${OUTPUT}" @ONLY)
