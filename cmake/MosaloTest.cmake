# mosalo_add_test_area(<area> SOURCES <files>... [LIBRARIES <targets>...])
# Builds one QtTest executable for an area of the code from its test classes and registers it
# with CTest, headless.
function(mosalo_add_test_area area)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBRARIES" ${ARGN})
    set(target "test_${area}")
    add_executable(${target} ${ARG_SOURCES} ${CMAKE_SOURCE_DIR}/tests/support/test_main.cpp)
    target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
    target_link_libraries(${target} PRIVATE mosalo_test_support mosalo_app Qt6::Test ${ARG_LIBRARIES})
    add_test(NAME ${area} COMMAND ${target})
    set_tests_properties(${area} PROPERTIES
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QT_LOGGING_RULES=qt.qpa.*=false"
        TIMEOUT 600)
endfunction()
