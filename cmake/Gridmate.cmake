# Helpers every folder uses to declare its libraries, tests, benchmarks and fuzzers.
#
#   gm_library(<name> SOURCES ... [WIN_SOURCES ...] [DEPS ...] [WIN_DEPS ...])
#       A static library of our own code. WIN_SOURCES and WIN_DEPS are only used by the Windows build.
#   gm_test(<name> SOURCES ... [DEPS ...] [WIN_ONLY])
#       A GoogleTest executable. Portable tests are built by every preset; the Windows build runs
#       them under Wine. WIN_ONLY tests exist only in the Windows build.
#   gm_benchmark(<name> SOURCES ... [DEPS ...])      Google Benchmark program, native builds only;
#                                                    built into <build>/benchmarks.
#   gm_fuzzer(<name> SOURCES ... [DEPS ...])         libFuzzer target, fuzz builds only; built into
#                                                    <build>/fuzzers, seed corpus in fuzz/corpus/<name>.

set(GM_ROOT "${CMAKE_CURRENT_LIST_DIR}/..")
cmake_path(NORMAL_PATH GM_ROOT)

# Warnings are errors in our own code; third-party code is built elsewhere with its own flags.
function(gm_warnings target)
  target_compile_options(${target} PRIVATE
    -Wall -Wextra -Wpedantic -Werror
    -Wshadow -Wnon-virtual-dtor -Wcast-align -Woverloaded-virtual -Wnull-dereference
    -Wimplicit-fallthrough)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE -Wduplicated-cond -Wlogical-op)
    if(CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
      # GCC 12 at -O3 reports overlapping copies inside std::basic_string's own operator+ that
      # cannot happen (a known false positive of its -Wrestrict), so that check is off there.
      target_compile_options(${target} PRIVATE -Wno-restrict)
    endif()
  endif()
endfunction()

function(gm_common target)
  gm_warnings(${target})
  target_include_directories(${target} PUBLIC "${GM_ROOT}")
  if(GM_WINDOWS)
    target_compile_definitions(${target} PUBLIC UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX
                                                _WIN32_WINNT=0x0A00 WINVER=0x0A00)
  endif()
endfunction()

function(gm_library name)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "" "" "SOURCES;WIN_SOURCES;DEPS;WIN_DEPS")
  set(sources ${ARG_SOURCES})
  if(GM_WINDOWS)
    list(APPEND sources ${ARG_WIN_SOURCES})
  endif()
  add_library(${name} STATIC ${sources})
  gm_common(${name})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  if(GM_WINDOWS)
    target_link_libraries(${name} PUBLIC ${ARG_WIN_DEPS})
  endif()
endfunction()

function(gm_test name)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "WIN_ONLY" "" "SOURCES;DEPS")
  if(NOT GM_BUILD_TESTS OR (ARG_WIN_ONLY AND NOT GM_WINDOWS))
    return()
  endif()
  add_executable(${name} ${ARG_SOURCES})
  gm_common(${name})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gmock GTest::gtest_main)
  # Tests run from their own folder so that files next to them (DLLs, fixtures) are found.
  add_test(NAME ${name} COMMAND ${name} WORKING_DIRECTORY $<TARGET_FILE_DIR:${name}>)
  set_tests_properties(${name} PROPERTIES TIMEOUT 600)
endfunction()

function(gm_benchmark name)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "" "" "SOURCES;DEPS")
  if(NOT GM_BUILD_BENCH OR GM_WINDOWS)
    return()
  endif()
  add_executable(${name} ${ARG_SOURCES})
  gm_common(${name})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} benchmark::benchmark)
  # scripts/run-benchmarks runs every program in this folder.
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/benchmarks")
endfunction()

function(gm_fuzzer name)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "" "" "SOURCES;DEPS")
  if(NOT GM_FUZZ)
    return()
  endif()
  add_executable(${name} ${ARG_SOURCES})
  gm_common(${name})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_libraries(${name} PRIVATE ${ARG_DEPS})
  # scripts/run-fuzzers runs every target in this folder, seeded from fuzz/corpus/<name>/.
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/fuzzers")
endfunction()
