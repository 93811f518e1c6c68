# VELKIN_SANITIZE: OFF, ON (AddressSanitizer + UndefinedBehaviorSanitizer, the CI build)
# or "thread" (ThreadSanitizer, in a build tree of its own: it cannot be combined with ASan).
if(VELKIN_SANITIZE STREQUAL "thread")
    add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
    add_link_options(-fsanitize=thread)
elseif(VELKIN_SANITIZE)
    add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    add_link_options(-fsanitize=address,undefined)
endif()

# The fuzzing build (clang, scripts/fuzz): everything is instrumented for
# libFuzzer's coverage; only the fuzz programs link libFuzzer's main.
option(VELKIN_FUZZ "Build the libFuzzer targets (clang only)" OFF)
if(VELKIN_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        message(FATAL_ERROR "VELKIN_FUZZ needs clang (-DCMAKE_CXX_COMPILER=clang++)")
    endif()
    add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
                        -fno-sanitize-recover=undefined)
    add_link_options(-fsanitize=address,undefined)
endif()
