# velkin_add_test(NAME name SOURCES ... LIBS ... [LABELS ...])
# Builds one test program and registers it with CTest. Every test runs without a
# screen and with the sanitizer options that make a finding fail the test. Each test
# carries the label of its layer (platform, data, ui, app, standin, fuzz) besides its
# own, so that a run can choose layers (the ThreadSanitizer run in scripts/test does).
set(VELKIN_TEST_ENV
    "QT_QPA_PLATFORM=offscreen"
    "ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:halt_on_error=1"
    "LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/lsan.supp:print_suppressions=0"
    "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1"
    "TSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/tsan.supp:second_deadlock_stack=1"
    "VELKIN_STANDIN=$<TARGET_FILE:velkin-standin>")

function(velkin_add_test)
    cmake_parse_arguments(T "" "NAME;TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
    add_executable(${T_NAME} ${T_SOURCES})
    target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} Qt6::Test)
    set_target_properties(${T_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    add_test(NAME ${T_NAME} COMMAND ${T_NAME})
    file(RELATIVE_PATH layer_dir ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
    string(REGEX REPLACE "/.*" "" layer ${layer_dir})
    if(NOT T_TIMEOUT)
        set(T_TIMEOUT 300)
    endif()
    set_tests_properties(${T_NAME} PROPERTIES ENVIRONMENT "${VELKIN_TEST_ENV}" TIMEOUT ${T_TIMEOUT}
                                              LABELS "${layer};${T_LABELS}")
endfunction()
