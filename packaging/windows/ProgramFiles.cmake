# Writes the uninstaller's part of kandil.nsi: a Delete for every file of the staged program folder
# and an RMDir for every folder in it, deepest first (RMDir removes a folder only when it is empty, so
# a folder that holds something of the user's stays).
#   cmake -DSOURCE_DIR=<staged program folder> -DOUTPUT=<file.nsh> -P ProgramFiles.cmake
file(TO_CMAKE_PATH "${SOURCE_DIR}" root)
file(GLOB_RECURSE files RELATIVE "${root}" LIST_DIRECTORIES true "${root}/*")
set(deletes "")
set(folders "")
foreach(entry IN LISTS files)
    string(REPLACE "/" "\\" windows_entry "${entry}")
    if(IS_DIRECTORY "${root}/${entry}")
        list(APPEND folders "${windows_entry}")
    else()
        string(APPEND deletes "Delete \"$INSTDIR\\${windows_entry}\"\n")
    endif()
endforeach()
# Deepest first: a longer path never comes before its own sub-folders once sorted in reverse.
list(SORT folders)
list(REVERSE folders)
set(removals "")
foreach(folder IN LISTS folders)
    string(APPEND removals "RMDir \"$INSTDIR\\${folder}\"\n")
endforeach()
file(WRITE "${OUTPUT}" "${deletes}${removals}")
