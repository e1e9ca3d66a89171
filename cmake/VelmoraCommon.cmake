# Compile settings shared by every target of the project.
add_library(velmora_common INTERFACE)
target_compile_features(velmora_common INTERFACE cxx_std_20)
target_compile_options(velmora_common INTERFACE -Wall -Wextra)
target_compile_definitions(velmora_common INTERFACE
  QT_NO_CAST_FROM_ASCII
  QT_NO_CONTEXTLESS_CONNECT
  QT_DISABLE_DEPRECATED_UP_TO=0x060000
  VELMORA_VERSION="${PROJECT_VERSION}")

# Sanitizer build: every target links velmora_common, so all programs, libraries
# and tests get AddressSanitizer and UndefinedBehaviorSanitizer. UBSan findings
# abort instead of printing and carrying on, so they fail the test that hit them.
option(VELMORA_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
if(VELMORA_SANITIZE)
  set(velmora_sanitize_flags -fsanitize=address,undefined -fno-sanitize-recover=all
    -fno-omit-frame-pointer)
  target_compile_options(velmora_common INTERFACE ${velmora_sanitize_flags})
  target_link_options(velmora_common INTERFACE ${velmora_sanitize_flags})
endif()

# ThreadSanitizer build: races between the scheduler, sound, speech, worker and
# window threads. It cannot be combined with AddressSanitizer.
option(VELMORA_TSAN "Build with ThreadSanitizer" OFF)
if(VELMORA_TSAN)
  if(VELMORA_SANITIZE)
    message(FATAL_ERROR "VELMORA_TSAN and VELMORA_SANITIZE cannot be combined")
  endif()
  set(velmora_tsan_flags -fsanitize=thread -fno-omit-frame-pointer)
  target_compile_options(velmora_common INTERFACE ${velmora_tsan_flags})
  target_link_options(velmora_common INTERFACE ${velmora_tsan_flags})
endif()

# Benchmarks and picture tools: not part of `all` (the test command does not
# run them); `cmake --build BUILD --target extras` builds every one of them.
add_custom_target(extras)
function(velmora_add_extra name)
  set_target_properties(${name} PROPERTIES EXCLUDE_FROM_ALL TRUE)
  add_dependencies(extras ${name})
endfunction()

# Each library compiles its files together in batches: the files of one
# folder share most of their headers and template code, so a batch costs
# little more than one of its files. Names at file scope (an anonymous
# namespace, `static`) must therefore be unique within a library.
option(VELMORA_UNITY_LIBRARIES "Compile each library's files in batches" ON)

# velmora_add_library(NAME SOURCES... [LIBS ...])
# One static library per subsystem folder; the folder is its include root.
function(velmora_add_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  set_target_properties(${name} PROPERTIES UNITY_BUILD ${VELMORA_UNITY_LIBRARIES})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC velmora_common ${ARG_LIBS})
endfunction()

# Fuzzing build (clang only): every library is instrumented for libFuzzer's
# coverage and checked by AddressSanitizer and UndefinedBehaviorSanitizer; the
# fuzz targets under fuzz/ link libFuzzer's own main.
option(VELMORA_FUZZ "Build the libFuzzer targets (clang)" OFF)
if(VELMORA_FUZZ)
  set(velmora_fuzz_flags -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all
    -fno-omit-frame-pointer)
  target_compile_options(velmora_common INTERFACE ${velmora_fuzz_flags})
  target_link_options(velmora_common INTERFACE -fsanitize=address,undefined)
endif()

# Test code compiles without optimisation or debug information, except in a
# Debug build: the suite runs the same either way (its cases wait on timers,
# windows and processes, and the code under test keeps the build type's
# flags), and the test files (GoogleTest macros, lambdas, Qt templates) cost
# less than half as much to compile as at -O2 -g. Sanitizer reports keep their
# line numbers.
if(VELMORA_SANITIZE OR VELMORA_TSAN)
  set(velmora_test_debug_info -g1)
else()
  set(velmora_test_debug_info -g0)
endif()
set(VELMORA_TEST_COMPILE_OPTIONS
  $<$<NOT:$<CONFIG:Debug>>:-O0$<SEMICOLON>${velmora_test_debug_info}>)
