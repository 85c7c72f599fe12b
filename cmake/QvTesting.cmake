include(GoogleTest)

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
