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

# The sanitizer options of a test: leak checks on unless the test opens windows. In those that do,
# freed memory is overwritten, so that a use after free inside a library built without the
# sanitizer (Qt reaching a widget deleted while it hands out a change of style) crashes here as
# in an optimised build.
function(mosalo_sanitizer_environment out windows)
    set(environment ${MOSALO_TEST_ENVIRONMENT})
    if(MOSALO_SANITIZE)
        if(windows)
            list(APPEND environment
                "ASAN_OPTIONS=detect_leaks=0:check_initialization_order=1:max_free_fill_size=4096")
        else()
            list(APPEND environment "ASAN_OPTIONS=detect_leaks=1:check_initialization_order=1")
        endif()
    endif()
    set(${out} "${environment}" PARENT_SCOPE)
endfunction()

# The test classes registered with MOSALO_TEST(Class) in the given sources, in source order, and
# whether any of them registers a screenshot scene (MOSALO_SCREENSHOT_SCENE). Read at configure
# time; the sources are configure dependencies, so a new class or scene reconfigures.
function(mosalo_registered_test_classes out scenes_out)
    set(classes "")
    set(scenes FALSE)
    foreach(source IN LISTS ARGN)
        get_filename_component(path "${source}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
        if(NOT path MATCHES "\\.cpp$" OR NOT EXISTS "${path}")
            continue()
        endif()
        set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${path}")
        file(STRINGS "${path}" lines
             REGEX "^[ \t]*(MOSALO_TEST\\([ \t]*[A-Za-z_][A-Za-z0-9_]*[ \t]*\\)|MOSALO_SCREENSHOT_SCENE\\()")
        foreach(line IN LISTS lines)
            if(line MATCHES "^[ \t]*MOSALO_SCREENSHOT_SCENE")
                set(scenes TRUE)
                continue()
            endif()
            string(REGEX REPLACE "^[ \t]*MOSALO_TEST\\([ \t]*([A-Za-z_][A-Za-z0-9_]*).*$" "\\1"
                   class "${line}")
            list(APPEND classes "${class}")
        endforeach()
    endforeach()
    set(${out} "${classes}" PARENT_SCOPE)
    set(${scenes_out} ${scenes} PARENT_SCOPE)
endfunction()

# Registers one CTest entry "<name>.<Class>" per test class of test_<area>, so that ctest -j runs
# the classes side by side. TIME_ZONE runs them in that zone (TZ).
function(mosalo_add_test_run area name)
    cmake_parse_arguments(ARG "" "TIME_ZONE" "" ${ARGN})
    get_property(classes GLOBAL PROPERTY MOSALO_TEST_CLASSES_${area})
    get_property(windows GLOBAL PROPERTY MOSALO_TEST_WINDOWS_${area})
    mosalo_sanitizer_environment(environment "${windows}")
    if(ARG_TIME_ZONE)
        list(APPEND environment "TZ=${ARG_TIME_ZONE}")
    endif()
    if(NOT classes)
        message(FATAL_ERROR "test_${area} registers no test class with MOSALO_TEST(Class)")
    endif()
    # The label "screen" marks the tests that show widgets: scripts/test runs them in the
    # optimised build too.
    set(labels ${area})
    if(windows)
        list(APPEND labels screen)
    endif()
    foreach(class IN LISTS classes)
        add_test(NAME ${name}.${class} COMMAND test_${area} -class ${class})
        set_tests_properties(${name}.${class} PROPERTIES
            ENVIRONMENT "${environment}" TIMEOUT 600 LABELS "${labels}")
    endforeach()
endfunction()

# mosalo_add_test_area(<area> [WINDOWS] [TIME_ZONE <zone>] SOURCES <files>... [LIBRARIES <targets>...])
# Builds one QtTest executable for an area of the code from its test classes and registers each
# class with CTest as "<area>.<Class>", headless. WINDOWS marks an area whose tests show widgets;
# TIME_ZONE runs the area's tests in that zone. mosalo_add_test_run runs them again under
# another name, for instance in another zone.
function(mosalo_add_test_area area)
    cmake_parse_arguments(ARG "WINDOWS" "TIME_ZONE" "SOURCES;LIBRARIES" ${ARGN})
    set(target "test_${area}")
    add_executable(${target} ${ARG_SOURCES})
    target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
    target_link_libraries(${target} PRIVATE
        mosalo_test_main mosalo_test_support mosalo_app Qt6::Test ${ARG_LIBRARIES})
    mosalo_precompiled_headers(${target} TESTS)
    mosalo_unity_batches(${target})
    mosalo_registered_test_classes(classes scenes ${ARG_SOURCES})
    set_property(GLOBAL PROPERTY MOSALO_TEST_CLASSES_${area} "${classes}")
    if(scenes)
        # scripts/screenshots runs it with "-class ScreenshotScenes" (tests/screenshots).
        set_property(GLOBAL APPEND PROPERTY MOSALO_SCREENSHOT_PROGRAMS ${target})
    endif()
    set_property(GLOBAL PROPERTY MOSALO_TEST_WINDOWS_${area} "${ARG_WINDOWS}")
    if(ARG_WINDOWS)
        set_property(GLOBAL APPEND PROPERTY MOSALO_SCREEN_TEST_TARGETS ${target})
    endif()
    if(ARG_TIME_ZONE)
        mosalo_add_test_run(${area} ${area} TIME_ZONE "${ARG_TIME_ZONE}")
    else()
        mosalo_add_test_run(${area} ${area})
    endif()
endfunction()
