# What keeps a build of the whole tree short.
#
# Measured with GCC 12 on the sanitized Debug build: a unit's time goes to instantiating the
# templates of Qt, QCoro and nlohmann::json that its headers reference, not to reading them, so a
# shared precompiled header saves nothing (a unit that needs few headers even gets slower, since
# it then instantiates everything the precompiled header references). What helps is compiling
# fewer units and a compiler cache for rebuilds.

find_program(MOSALO_CCACHE ccache)
if(MOSALO_CCACHE)
    set(CMAKE_CXX_COMPILER_LAUNCHER ${MOSALO_CCACHE})
    set(CMAKE_C_COMPILER_LAUNCHER ${MOSALO_CCACHE})
endif()
