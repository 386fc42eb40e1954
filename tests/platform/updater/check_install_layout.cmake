# Installs the build into a fresh prefix and checks the installed layout: the program folder
# lib/mosalo with the program, its library and the release marker, the program finding that
# library inside its own folder, bin/mosalo as a relative link to the program, and the menu entry
# that hands the program its links.
# -DBUILD_DIR=<build> -DPREFIX=<empty folder to use> -DVERSION=<x.y.z> -DPLATFORM=<word>
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND ${CMAKE_COMMAND} --install "${BUILD_DIR}" --prefix "${PREFIX}"
    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "cmake --install failed (${result}):\n${output}")
endif()

set(folder "${PREFIX}/lib/mosalo")
foreach(name mosalo libmosalo_app.so mosalo-release.json)
    if(NOT EXISTS "${folder}/${name}" OR IS_SYMLINK "${folder}/${name}")
        message(FATAL_ERROR "${folder}/${name} is not installed as a file")
    endif()
endforeach()

file(READ "${folder}/mosalo-release.json" marker)
string(JSON markedVersion GET "${marker}" version)
string(JSON markedPlatform GET "${marker}" platform)
if(NOT markedVersion STREQUAL VERSION OR NOT markedPlatform STREQUAL PLATFORM)
    message(FATAL_ERROR "The marker names ${markedVersion} ${markedPlatform}, "
        "expected ${VERSION} ${PLATFORM}: ${marker}")
endif()

if(NOT IS_SYMLINK "${PREFIX}/bin/mosalo")
    message(FATAL_ERROR "${PREFIX}/bin/mosalo is not a symbolic link")
endif()
file(READ_SYMLINK "${PREFIX}/bin/mosalo" target)
if(NOT target STREQUAL "../lib/mosalo/mosalo")
    message(FATAL_ERROR "${PREFIX}/bin/mosalo points to ${target}, not ../lib/mosalo/mosalo")
endif()

# The menu entry starts the program through the link and takes its "mosalo://" links.
set(entry "${PREFIX}/share/applications/mosalo.desktop")
if(NOT EXISTS "${entry}")
    message(FATAL_ERROR "${entry} is not installed")
endif()
file(STRINGS "${entry}" lines)
foreach(expected "Exec=\"${PREFIX}/bin/mosalo\" %u" "MimeType=x-scheme-handler/mosalo;"
        "Type=Application")
    list(FIND lines "${expected}" at)
    if(at EQUAL -1)
        message(FATAL_ERROR "${entry} has no line ${expected}:\n${lines}")
    endif()
endforeach()

execute_process(COMMAND ldd "${folder}/mosalo"
    RESULT_VARIABLE result OUTPUT_VARIABLE libraries ERROR_VARIABLE libraries)
file(REAL_PATH "${folder}" realFolder)
if(NOT result EQUAL 0 OR libraries MATCHES "not found"
    OR NOT libraries MATCHES "libmosalo_app\\.so => ${realFolder}/libmosalo_app\\.so")
    message(FATAL_ERROR "The installed program does not find its library in ${realFolder}:\n"
        "${libraries}")
endif()
file(REMOVE_RECURSE "${PREFIX}")
message(STATUS "Installed layout in ${PREFIX} is complete")
