# The environment of every test: headless, and under the sanitizers (MOSALO_SANITIZE) a finding
# ends the test with a failure. Leak checks run in the areas that open no window; those that do
# (WINDOWS) keep them off, since the window system's libraries keep their caches until exit.
set(MOSALO_TEST_ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QT_LOGGING_RULES=qt.qpa.*=false")
if(MOSALO_SANITIZE)
    set(MOSALO_LSAN_SUPPRESSIONS "${CMAKE_SOURCE_DIR}/tests/support/lsan.supp")
    list(APPEND MOSALO_TEST_ENVIRONMENT
        "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1"
        "LSAN_OPTIONS=suppressions=${MOSALO_LSAN_SUPPRESSIONS}:print_suppressions=0")
endif()

# The sanitizer options of a test: leak checks on unless the test opens windows.
function(mosalo_sanitizer_environment out windows)
    set(environment ${MOSALO_TEST_ENVIRONMENT})
    if(MOSALO_SANITIZE)
        if(windows)
            list(APPEND environment "ASAN_OPTIONS=detect_leaks=0:check_initialization_order=1")
        else()
            list(APPEND environment "ASAN_OPTIONS=detect_leaks=1:check_initialization_order=1")
        endif()
    endif()
    set(${out} "${environment}" PARENT_SCOPE)
endfunction()

# mosalo_add_test_area(<area> [WINDOWS] SOURCES <files>... [LIBRARIES <targets>...])
# Builds one QtTest executable for an area of the code from its test classes and registers it
# with CTest, headless. WINDOWS marks an area whose tests show widgets.
function(mosalo_add_test_area area)
    cmake_parse_arguments(ARG "WINDOWS" "" "SOURCES;LIBRARIES" ${ARGN})
    set(target "test_${area}")
    add_executable(${target} ${ARG_SOURCES} ${CMAKE_SOURCE_DIR}/tests/support/test_main.cpp)
    target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
    target_link_libraries(${target} PRIVATE mosalo_test_support mosalo_app Qt6::Test ${ARG_LIBRARIES})
    add_test(NAME ${area} COMMAND ${target})
    mosalo_sanitizer_environment(environment "${ARG_WINDOWS}")
    set_tests_properties(${area} PROPERTIES ENVIRONMENT "${environment}" TIMEOUT 600)
endfunction()
