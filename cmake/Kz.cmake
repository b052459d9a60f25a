# Shared build rules: warnings, sanitizers, libraries and test programs.

set(KZ_WARNINGS -Wall -Wextra)

if(KZ_SANITIZE)
  string(REPLACE "," ";" _kz_san_list "${KZ_SANITIZE}")
  foreach(_san IN LISTS _kz_san_list)
    add_compile_options(-fsanitize=${_san})
    add_link_options(-fsanitize=${_san})
  endforeach()
  add_compile_options(-fno-omit-frame-pointer -fno-sanitize-recover=all)
endif()

# kz_add_library(name SOURCES ... [DEPS ...])
function(kz_add_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_compile_options(${name} PRIVATE ${KZ_WARNINGS})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
endfunction()

# kz_add_test(name SOURCES ... [DEPS ...] [LABELS ...] [TIMEOUT s] [RESOURCE_LOCK name])
# One test program per module; labels pick the suites of a build:
#   core   - Qt-free, runs in the sanitizer build too
#   engine - the download engine, runs under ThreadSanitizer too
#   qt     - needs Qt (offscreen)
#   slow   - waits for real time limits
# RESOURCE_LOCK keeps suites that share a machine-wide thing (a process named
# "DNF.exe") from running at the same time under ctest -j.
# RUN_SERIAL runs a suite alone: one that measures time must not share the cores.
function(kz_add_test name)
  cmake_parse_arguments(ARG "RUN_SERIAL" "TIMEOUT;RESOURCE_LOCK" "SOURCES;DEPS;LABELS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE ${KZ_WARNINGS})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gtest_main)
  add_test(NAME ${name} COMMAND ${name})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  # The debug log, the answer cache and other kept state go to the test's own
  # folders, never the user's.
  set(home ${CMAKE_BINARY_DIR}/test-home/${name})
  set_tests_properties(${name} PROPERTIES LABELS "${ARG_LABELS}" TIMEOUT ${ARG_TIMEOUT}
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;KZ_TEST_SOURCE_DIR=${PROJECT_SOURCE_DIR};XDG_CACHE_HOME=${home}/cache;XDG_STATE_HOME=${home}/state")
  if(ARG_RESOURCE_LOCK)
    set_tests_properties(${name} PROPERTIES RESOURCE_LOCK ${ARG_RESOURCE_LOCK})
  endif()
  if(ARG_RUN_SERIAL)
    set_tests_properties(${name} PROPERTIES RUN_SERIAL TRUE)
  endif()
endfunction()
