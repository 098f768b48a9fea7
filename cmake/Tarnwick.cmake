# Source lists are globbed per folder so that adding a file never means editing a list;
# CONFIGURE_DEPENDS re-runs the glob on every build.

# tw_glob(<out-var> <dir>...): every .cpp/.h below the given folders.
function(tw_glob out)
  set(files)
  foreach(dir IN LISTS ARGN)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS
      ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.h)
    list(APPEND files ${found})
  endforeach()
  set(${out} ${files} PARENT_SCOPE)
endfunction()

# tw_precompile(<target>): precompiles cmake/pch/qt.h for the target when TARNWICK_PCH is on.
# Parsing Qt's headers again in every source is much of the cost of a cold build. Every source
# still includes what it uses; the sanitizer build compiles without precompiled headers, so a
# missing include cannot hide behind them.
function(tw_precompile target)
  if(TARNWICK_PCH)
    target_precompile_headers(${target} PRIVATE ${PROJECT_SOURCE_DIR}/cmake/pch/qt.h)
  endif()
endfunction()

# tw_add_tests(<dir> LIBS <libs...> [ENV <k=v>...] [LABEL <label>])
# One test executable per tst_*.cpp in <dir>; helper sources in <dir>/*.h|cpp without the
# tst_ prefix are compiled into each of them.
function(tw_add_tests dir)
  cmake_parse_arguments(ARG "" "LABEL;TIMEOUT" "LIBS;ENV" ${ARGN})
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/tst_*.cpp)
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  # One precompiled header per folder, shared by its tests: they link the same libraries and so
  # compile with the same definitions, which a precompiled header must match.
  set(pch_owner ${ARG_LABEL}_pch)
  if(TARNWICK_PCH AND tests)
    add_library(${pch_owner} STATIC ${PROJECT_SOURCE_DIR}/cmake/pch/empty.cpp)
    target_link_libraries(${pch_owner} PRIVATE ${ARG_LIBS} Qt6::Test)
    tw_precompile(${pch_owner})
  endif()
  foreach(src IN LISTS tests)
    get_filename_component(name ${src} NAME_WE)
    set(target ${ARG_LABEL}_${name})
    add_executable(${target} ${src})
    target_link_libraries(${target} PRIVATE ${ARG_LIBS} Qt6::Test)
    if(TARNWICK_PCH)
      target_precompile_headers(${target} REUSE_FROM ${pch_owner})
    endif()
    set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    set(test ${TW_TEST_PREFIX}${ARG_LABEL}/${name})
    set(labels ${ARG_LABEL} ${TW_TEST_LABELS})
    add_test(NAME ${test} COMMAND ${target})
    set_tests_properties(${test} PROPERTIES
      LABELS "${labels}" TIMEOUT ${ARG_TIMEOUT}
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen;TW_SOURCE_DIR=${PROJECT_SOURCE_DIR};TW_OUTPUT_DIR=${TW_OUTPUT_DIR};${TW_TEST_ENV};${ARG_ENV}")
  endforeach()
endfunction()
