include(GoogleTest)

# Window tests run each on an X server of its own (own-xvfb.sh), where Xvfb is there.
find_program(QV_XVFB Xvfb)
if(QV_XVFB)
    set(QV_OWN_XVFB ${CMAKE_CURRENT_LIST_DIR}/own-xvfb.sh)
endif()

# qv_add_test(<name> SOURCES <files...> LIBS <targets...>)
# One GoogleTest binary, kept out of the staged tree, its cases registered with CTest one by one.
# Every case runs with software OpenGL and with its own registry and temporary folders (the main
# of tests/support makes them and knows the staged tree), so the suite runs in parallel.
function(qv_add_test name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    if(NOT ARG_SOURCES)
        return()
    endif()
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} qv_testsupport GTest::gtest GTest::gmock)
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    # The message file and the machine registry root of the staged tree are read by the tests.
    add_dependencies(${name} stage_data)
    gtest_discover_tests(${name}
        DISCOVERY_MODE PRE_TEST
        TEST_PREFIX "${name}."
        WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR})
endfunction()

# Test sources of a folder: <dir>/tests/*_test.cpp
function(qv_glob_tests out dir)
    file(GLOB found CONFIGURE_DEPENDS ${dir}/tests/*_test.cpp)
    set(${out} ${found} PARENT_SCOPE)
endfunction()

# qv_add_key_test(<name> SOURCES <files...> PROGRAMS <targets...>)
# A test program that starts staged programs and drives their windows by keys (xdotool) on an
# Xvfb of its own, so that no other test's window takes the keys; only where Xvfb and xdotool
# are there.
function(qv_add_key_test name)
    cmake_parse_arguments(ARG "" "" "SOURCES;PROGRAMS" ${ARGN})
    find_program(QV_XDOTOOL xdotool)
    if(NOT QV_OWN_XVFB OR NOT QV_XDOTOOL)
        return()
    endif()
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE qv_testsupport GTest::gtest)
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    add_dependencies(${name} ${ARG_PROGRAMS} stage_data)
    add_test(NAME ${name} COMMAND ${QV_OWN_XVFB} $<TARGET_FILE:${name}>)
    set_tests_properties(${name} PROPERTIES
        ENVIRONMENT "QT_QPA_PLATFORM=xcb;LIBGL_ALWAYS_SOFTWARE=1;QV_STAGE_DIR=${QV_STAGE_DIR}"
        TIMEOUT 180)
endfunction()
