# cmake -DRULES=<build>/area_rules.cmake -DSOURCE_ROOT=<tree> -P CheckAreaIncludes.cmake
#
# Checks every #include "<folder>/…" in lib/<area>/ of SOURCE_ROOT against the areas that area
# declared with mosalo_add_area(… DEPENDS …): an include of another area that is not declared,
# or of the program, the stand-in or the tests, is reported with its file and line, and the
# script fails.
cmake_minimum_required(VERSION 3.20)

if(NOT RULES OR NOT SOURCE_ROOT)
    message(FATAL_ERROR "usage: cmake -DRULES=<area_rules.cmake> -DSOURCE_ROOT=<dir> -P ${CMAKE_CURRENT_LIST_FILE}")
endif()
include(${RULES})

set(outside runner devserver tests support)
set(faults "")
foreach(area IN LISTS MOSALO_AREA_NAMES)
    file(GLOB_RECURSE files LIST_DIRECTORIES false
        "${SOURCE_ROOT}/lib/${area}/*.h" "${SOURCE_ROOT}/lib/${area}/*.cpp")
    foreach(file IN LISTS files)
        file(STRINGS "${file}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"[A-Za-z0-9_]+/")
        file(RELATIVE_PATH relative "${SOURCE_ROOT}" "${file}")
        foreach(line IN LISTS lines)
            string(REGEX MATCH "\"([A-Za-z0-9_]+)/[^\"]*\"" included "${line}")
            set(folder "${CMAKE_MATCH_1}")
            if(folder STREQUAL area)
                continue()
            endif()
            if(folder IN_LIST outside)
                list(APPEND faults "${relative}: includes ${included}; the library never includes ${folder}")
            elseif(folder IN_LIST MOSALO_AREA_NAMES
                   AND NOT folder IN_LIST MOSALO_AREA_DEPENDS_${area})
                string(REPLACE ";" " " allowed "${MOSALO_AREA_DEPENDS_${area}}")
                list(APPEND faults
                    "${relative}: includes ${included}, but ${area} may use only: ${allowed}")
            endif()
        endforeach()
    endforeach()
endforeach()

if(faults)
    list(LENGTH faults count)
    foreach(fault IN LISTS faults)
        message(NOTICE "${fault}")
    endforeach()
    message(FATAL_ERROR "${count} include(s) point the wrong way")
endif()
message(STATUS "Every include of lib/ follows the areas' DEPENDS.")
