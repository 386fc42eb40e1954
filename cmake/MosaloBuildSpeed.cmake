# What keeps a build of the whole tree short.
#
# Measured with GCC 12 on the sanitized Debug build: a unit's time goes to instantiating the
# templates of Qt, QCoro and nlohmann::json that its headers reference, not to reading them, so a
# shared precompiled header saves nothing (a unit that needs few headers even gets slower, since
# it then instantiates everything the precompiled header references). What helps is compiling
# fewer units and a compiler cache for rebuilds.

# The cache keys use paths relative to the checkout, so that another checkout of the same sources
# (CI's, a second work tree) reuses the compiles of this one.
find_program(MOSALO_CCACHE ccache)
if(MOSALO_CCACHE)
    set(MOSALO_CCACHE_LAUNCHER
        env "CCACHE_BASEDIR=${CMAKE_SOURCE_DIR}" CCACHE_NOHASHDIR=1 ${MOSALO_CCACHE})
    set(CMAKE_CXX_COMPILER_LAUNCHER ${MOSALO_CCACHE_LAUNCHER})
    set(CMAKE_C_COMPILER_LAUNCHER ${MOSALO_CCACHE_LAUNCHER})
endif()
