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

# tw_add_tests(<dir> LIBS <libs...> [ENV <k=v>...] [LABEL <label>])
# One test executable per tst_*.cpp in <dir>; helper sources in <dir>/*.h|cpp without the
# tst_ prefix are compiled into each of them.
function(tw_add_tests dir)
  cmake_parse_arguments(ARG "" "LABEL;TIMEOUT" "LIBS;ENV" ${ARGN})
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/tst_*.cpp)
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  foreach(src IN LISTS tests)
    get_filename_component(name ${src} NAME_WE)
    set(target ${ARG_LABEL}_${name})
    add_executable(${target} ${src})
    target_link_libraries(${target} PRIVATE ${ARG_LIBS} Qt6::Test)
    set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    add_test(NAME ${ARG_LABEL}/${name} COMMAND ${target})
    set_tests_properties(${ARG_LABEL}/${name} PROPERTIES
      LABELS ${ARG_LABEL} TIMEOUT ${ARG_TIMEOUT}
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen;TW_SOURCE_DIR=${PROJECT_SOURCE_DIR};TW_OUTPUT_DIR=${TW_OUTPUT_DIR};${ARG_ENV}")
  endforeach()
endfunction()
