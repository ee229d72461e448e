# Build settings shared by every target: link tranzora_common and nothing else is needed.
add_library(tranzora_common INTERFACE)
target_compile_features(tranzora_common INTERFACE cxx_std_20)
target_compile_options(tranzora_common INTERFACE -Wall -Wextra -Wpedantic)
target_compile_definitions(tranzora_common INTERFACE
    QT_NO_CAST_TO_ASCII
    QT_NO_CAST_FROM_BYTEARRAY
    QT_NO_NARROWING_CONVERSIONS_IN_CONNECT
    QT_NO_URL_CAST_FROM_STRING
    QT_DISABLE_DEPRECATED_BEFORE=0x060000)

option(TRANZORA_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
if(TRANZORA_SANITIZE)
    set(_san -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    target_compile_options(tranzora_common INTERFACE ${_san})
    target_link_options(tranzora_common INTERFACE ${_san})
endif()

# libFuzzer targets (tests/fuzz): the whole tree is built with the fuzzer's coverage
# instrumentation and the sanitizers, in a build folder of its own (scripts/run-fuzzers.sh
# uses build-fuzz); each target then links libFuzzer itself.
option(TRANZORA_FUZZ "Build the libFuzzer targets in tests/fuzz (clang only)" OFF)
if(TRANZORA_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
        message(FATAL_ERROR "TRANZORA_FUZZ needs clang: configure with -DCMAKE_CXX_COMPILER=clang++")
    endif()
    set(_fuzz -fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
              -fno-sanitize-recover=all)
    target_compile_options(tranzora_common INTERFACE ${_fuzz})
    target_link_options(tranzora_common INTERFACE ${_fuzz})
endif()
