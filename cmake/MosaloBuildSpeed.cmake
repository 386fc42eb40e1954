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

# Unity batches: the test programs compile a few of their files as one unit. Most of a test file's
# compile is the code the compiler emits for the inline functions and templates it uses (Qt's
# containers, QtTest's comparisons, the coroutines), and a batch emits each of them once instead
# of once per file. A batch holds few files, since a unit of the sanitized build takes more than a
# gigabyte of memory to compile. Files of one batch share a translation unit, so two files may not
# define the same name at namespace scope, not even in an anonymous namespace.
option(MOSALO_UNITY_BUILD "Compile the test programs' files in small batches" ON)
set(MOSALO_UNITY_BATCH_SIZE 4 CACHE STRING "Files per unity batch of a test program")

# mosalo_unity_batches(<target>)
function(mosalo_unity_batches target)
    if(MOSALO_UNITY_BUILD)
        set_target_properties(${target} PROPERTIES
            UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${MOSALO_UNITY_BATCH_SIZE})
    endif()
endfunction()
