# What keeps a build of the whole tree short: a precompiled header shared by many targets, less
# debugging information in the sanitized build, and a compiler cache for rebuilds.

# The cache keys use paths relative to the checkout, so that another checkout of the same sources
# (CI's, a second work tree) reuses the compiles of this one. With precompiled headers the cache
# has to ignore the header's time stamps and its predefined macros (it hashes the header itself),
# or it would compile every file again.
find_program(MOSALO_CCACHE ccache)
if(MOSALO_CCACHE)
    set(MOSALO_CCACHE_LAUNCHER
        env "CCACHE_BASEDIR=${CMAKE_SOURCE_DIR}" CCACHE_NOHASHDIR=1
        "CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime"
        ${MOSALO_CCACHE})
    set(CMAKE_CXX_COMPILER_LAUNCHER ${MOSALO_CCACHE_LAUNCHER})
    set(CMAKE_C_COMPILER_LAUNCHER ${MOSALO_CCACHE_LAUNCHER})
endif()

# The sanitized build keeps line tables and function names (-g1), which is all a sanitizer's
# report and a crash's stack need to name file and line, and leaves out the descriptions of
# types and variables, which were most of what the compiler and the linker wrote.
if(MOSALO_SANITIZE)
    add_compile_options($<$<CONFIG:Debug>:-g1>)
endif()

# Precompiled headers: the Qt, QCoro and standard headers that most files include are compiled
# once per kind of target and reused by every target of that kind, since a header can be reused
# only where the compile flags match. LIBRARY: the areas of lib/, the stand-in and the program's
# library (position-independent, -fPIC); TESTS: the test programs and their support (compiled as
# programs, -fPIE), with QtTest besides. The first target of a kind builds the header.
# CMake compiles every file that uses one with -Winvalid-pch: a header the compiler refuses (its
# flags differ) is a warning, not a silently slower build.
option(MOSALO_PRECOMPILED_HEADERS "Compile the common headers once per kind of target" ON)

# mosalo_precompiled_headers(<target> LIBRARY|TESTS)
function(mosalo_precompiled_headers target kind)
    if(NOT MOSALO_PRECOMPILED_HEADERS)
        return()
    endif()
    string(TOLOWER "${kind}" header)
    if(kind STREQUAL "TESTS")
        # The tests' libraries are compiled as the programs they end up in (-fPIE), so that one
        # header serves them all.
        get_target_property(type ${target} TYPE)
        if(NOT type STREQUAL "EXECUTABLE")
            set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE OFF)
            target_compile_options(${target} PRIVATE -fPIE)
        endif()
    endif()
    get_property(host GLOBAL PROPERTY MOSALO_PRECOMPILED_HOST_${kind})
    if(host)
        target_precompile_headers(${target} REUSE_FROM ${host})
    else()
        target_precompile_headers(${target} PRIVATE
            ${CMAKE_SOURCE_DIR}/cmake/precompiled/${header}.h)
        set_property(GLOBAL PROPERTY MOSALO_PRECOMPILED_HOST_${kind} ${target})
    endif()
endfunction()

# Unity batches: the areas of the library and the test programs compile a few of their files as
# one unit. Most of a file's compile is the code the compiler emits for the inline functions and
# templates it uses (Qt's containers, QtTest's comparisons, the coroutines), and a batch emits each
# of them once instead of once per file. A batch holds few files, since a unit of the sanitized
# build takes more than a gigabyte of memory to compile. Files of one batch share a translation
# unit, so two files may not define the same name at namespace scope, not even in an anonymous
# namespace or as `static`, and a file's macros and `using namespace` reach the files after it.
# A file that cannot follow that rule gets the source property SKIP_UNITY_BUILD_INCLUSION.
#
# The batch files are written here rather than by CMake's UNITY_BUILD, whose batches include each
# file by its absolute path: their text, and the names __FILE__ gives, would differ from one
# checkout to another, and the compiler cache (CCACHE_BASEDIR) would miss on every batch in
# another checkout. Ours include each file by its path relative to the batch file. The files stay
# in the target as headers, so that AUTOMOC still reads them and editors still list them.
option(MOSALO_UNITY_BUILD "Compile the files of each area and test program in small batches" ON)
set(MOSALO_UNITY_BATCH_SIZE 4 CACHE STRING "Files per unity batch")

# mosalo_unity_batches(<target> [BATCH_SIZE <n>])
# Batches the target's .cpp files in source order once its folder's CMakeLists.txt has been read,
# so that the sources and source properties set after this call count too. Generated files, files
# outside the source tree, files with compile options, definitions or include folders of their own
# and files that a target of the folder without batches compiles too compile on their own.
function(mosalo_unity_batches target)
    cmake_parse_arguments(ARG "" "BATCH_SIZE" "" ${ARGN})
    if(NOT MOSALO_UNITY_BUILD)
        return()
    endif()
    if(NOT ARG_BATCH_SIZE)
        set(ARG_BATCH_SIZE ${MOSALO_UNITY_BATCH_SIZE})
    endif()
    set_property(DIRECTORY APPEND PROPERTY MOSALO_UNITY_TARGETS ${target})
    cmake_language(EVAL CODE
        "cmake_language(DEFER CALL mosalo_write_unity_batches [[${target}]] ${ARG_BATCH_SIZE})")
endfunction()

# The absolute paths of the .cpp files of a target.
function(mosalo_cpp_sources_of target out)
    get_target_property(sources ${target} SOURCES)
    get_target_property(source_dir ${target} SOURCE_DIR)
    set(paths "")
    foreach(source IN LISTS sources)
        if(source MATCHES "\\.cpp$" AND NOT source MATCHES "^\\$<")
            get_filename_component(path "${source}" ABSOLUTE BASE_DIR "${source_dir}")
            list(APPEND paths "${path}")
        endif()
    endforeach()
    set(${out} "${paths}" PARENT_SCOPE)
endfunction()

# Writes <target>_unity_<n>.cpp for each batch (a file only when its text changes, so that a new
# configure compiles nothing again) and compiles those instead. A batch of one file is written
# only for a file that another target of the folder batches as well: a source file's properties
# belong to the folder, so such a file is a header to all of them.
function(mosalo_write_unity_batches target size)
    get_directory_property(folder_targets BUILDSYSTEM_TARGETS)
    get_directory_property(batched_targets MOSALO_UNITY_TARGETS)
    set(batched_elsewhere "")
    set(compiled_elsewhere "")
    foreach(other IN LISTS folder_targets)
        get_target_property(type ${other} TYPE)
        if(other STREQUAL target OR type MATCHES "^(INTERFACE_LIBRARY|UTILITY)$")
            continue()
        endif()
        mosalo_cpp_sources_of(${other} paths)
        if(other IN_LIST batched_targets)
            list(APPEND batched_elsewhere ${paths})
        else()
            list(APPEND compiled_elsewhere ${paths})
        endif()
    endforeach()

    mosalo_cpp_sources_of(${target} paths)
    set(batches "")
    set(batch "")
    set(shared_in_batch FALSE)
    foreach(path IN LISTS paths)
        cmake_path(IS_PREFIX CMAKE_SOURCE_DIR "${path}" NORMALIZE in_sources)
        cmake_path(IS_PREFIX CMAKE_BINARY_DIR "${path}" NORMALIZE in_build)
        if(NOT in_sources OR in_build OR path IN_LIST compiled_elsewhere)
            continue()
        endif()
        set(properties SKIP_UNITY_BUILD_INCLUSION GENERATED COMPILE_OPTIONS COMPILE_DEFINITIONS
            COMPILE_FLAGS INCLUDE_DIRECTORIES)
        if(NOT path IN_LIST batched_elsewhere)
            list(APPEND properties HEADER_FILE_ONLY)
        endif()
        set(own_settings FALSE)
        foreach(property IN LISTS properties)
            get_source_file_property(value "${path}" ${property})
            if(value)
                set(own_settings TRUE)
            endif()
        endforeach()
        if(own_settings)
            continue()
        endif()
        if(path IN_LIST batched_elsewhere)
            set(shared_in_batch TRUE)
        endif()
        list(APPEND batch "${path}")
        list(LENGTH batch length)
        if(length EQUAL size)
            list(JOIN batch "|" joined)
            list(APPEND batches "${joined}")
            set(batch "")
            set(shared_in_batch FALSE)
        endif()
    endforeach()
    list(LENGTH batch length)
    if(length GREATER 1 OR shared_in_batch)
        list(JOIN batch "|" joined)
        list(APPEND batches "${joined}")
    endif()

    set(index 0)
    foreach(entry IN LISTS batches)
        string(REPLACE "|" ";" files "${entry}")
        set(text "// Generated by mosalo_unity_batches (cmake/MosaloBuildSpeed.cmake).\n")
        foreach(file IN LISTS files)
            file(RELATIVE_PATH relative "${CMAKE_CURRENT_BINARY_DIR}" "${file}")
            string(APPEND text "#include \"${relative}\"\n")
        endforeach()
        set(unit "${CMAKE_CURRENT_BINARY_DIR}/${target}_unity_${index}.cpp")
        file(CONFIGURE OUTPUT "${unit}" CONTENT "${text}" @ONLY)
        target_sources(${target} PRIVATE "${unit}")
        # GCC takes an included .cpp file for a header, and warns of each type of an anonymous
        # namespace that a coroutine's frame or a template holds, as if it were a header's.
        set_source_files_properties("${unit}" PROPERTIES SKIP_AUTOGEN ON
            COMPILE_OPTIONS "$<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>")
        set_source_files_properties(${files} PROPERTIES HEADER_FILE_ONLY ON)
        math(EXPR index "${index} + 1")
    endforeach()
endfunction()
