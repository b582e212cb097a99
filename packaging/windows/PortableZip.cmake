# The portable ZIP for offices that do not install: the staged program folder as a folder "Kandil" in
# Kandil-<version>-portable.zip. Unpacked where its user may write, Kandil keeps its settings file and
# storage folder beside itself, as an installed copy does.
#   cmake -DSOURCE_DIR=<staged program folder> -DVERSION=<version> -DOUTPUT_DIR=<folder> -P PortableZip.cmake
file(TO_CMAKE_PATH "${SOURCE_DIR}" source)
file(TO_CMAKE_PATH "${OUTPUT_DIR}" output)
set(staging "${output}/portable-${VERSION}")
file(REMOVE_RECURSE "${staging}")
file(MAKE_DIRECTORY "${staging}")
file(COPY "${source}/" DESTINATION "${staging}/Kandil")
execute_process(COMMAND "${CMAKE_COMMAND}" -E tar cf "${output}/Kandil-${VERSION}-portable.zip" --format=zip Kandil
                WORKING_DIRECTORY "${staging}" COMMAND_ERROR_IS_FATAL ANY)
file(REMOVE_RECURSE "${staging}")
