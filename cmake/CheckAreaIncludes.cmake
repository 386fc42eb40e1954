# cmake -DRULES=<build>/area_rules.cmake -DSOURCE_ROOT=<tree> -P CheckAreaIncludes.cmake
#
# Checks every #include "<folder>/…" in lib/<area>/ of SOURCE_ROOT against the areas that area
# declared with mosalo_add_area(… DEPENDS …): an include of another area that is not declared,
# of another feature's inner header (anything but its <folder>_api.h and the headers it lists
# after API), or of the program, the stand-in or the tests, is reported with its file and line,
# and the script fails. An area is named by its path under lib/ ("repos", "desktop/projects");
# a file or an include belongs to the longest area name its path starts with.
cmake_minimum_required(VERSION 3.20)

if(NOT RULES OR NOT SOURCE_ROOT)
    message(FATAL_ERROR "usage: cmake -DRULES=<area_rules.cmake> -DSOURCE_ROOT=<dir> -P ${CMAKE_CURRENT_LIST_FILE}")
endif()
include(${RULES})

# The area whose folder holds <path> (relative to lib/), or "" when none does.
function(area_of path result)
    set(found "")
    foreach(candidate IN LISTS MOSALO_AREA_NAMES)
        string(LENGTH "${candidate}" length)
        string(LENGTH "${found}" found_length)
        if(length GREATER found_length)
            string(FIND "${path}" "${candidate}/" at)
            if(at EQUAL 0)
                set(found "${candidate}")
            endif()
        endif()
    endforeach()
    set(${result} "${found}" PARENT_SCOPE)
endfunction()

set(outside runner devserver tests support)
set(faults "")
foreach(area IN LISTS MOSALO_AREA_NAMES)
    file(GLOB_RECURSE files LIST_DIRECTORIES false
        "${SOURCE_ROOT}/lib/${area}/*.h" "${SOURCE_ROOT}/lib/${area}/*.cpp")
    foreach(file IN LISTS files)
        file(RELATIVE_PATH relative "${SOURCE_ROOT}" "${file}")
        # A file in a folder of its own area (lib/pages/projects inside lib/pages) is that one's.
        file(RELATIVE_PATH in_lib "${SOURCE_ROOT}/lib" "${file}")
        area_of("${in_lib}" owner)
        if(NOT owner STREQUAL area)
            continue()
        endif()
        get_filename_component(feature "${area}" NAME)
        file(STRINGS "${file}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"[A-Za-z0-9_]+/")
        foreach(line IN LISTS lines)
            string(REGEX MATCH "\"(([A-Za-z0-9_]+)/[^\"]*)\"" included "${line}")
            set(path "${CMAKE_MATCH_1}")
            set(folder "${CMAKE_MATCH_2}")
            if(folder IN_LIST outside)
                list(APPEND faults "${relative}: includes ${included}; the library never includes ${folder}")
                continue()
            endif()
            area_of("${path}" target)
            if(target STREQUAL "" OR target STREQUAL area)
                continue()
            endif()
            if(NOT target IN_LIST MOSALO_AREA_DEPENDS_${area})
                string(REPLACE ";" " " allowed "${MOSALO_AREA_DEPENDS_${area}}")
                list(APPEND faults
                    "${relative}: includes ${included}, but ${area} may use only: ${allowed}")
                continue()
            endif()
            get_filename_component(target_feature "${target}" NAME)
            if(NOT target IN_LIST MOSALO_FEATURES OR target_feature STREQUAL feature)
                continue()
            endif()
            set(public "${target}/${target_feature}_api.h")
            foreach(header IN LISTS MOSALO_AREA_API_${target})
                list(APPEND public "${target}/${header}")
            endforeach()
            if(NOT path IN_LIST public)
                string(REPLACE ";" " " offered "${public}")
                list(APPEND faults
                    "${relative}: includes ${included}, inside the feature ${target}, which offers only: ${offered}")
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
