# Fails when any C++ source of the project differs from what clang-format makes of it.
file(GLOB_RECURSE sources
  ${ROOT}/app/*.cpp ${ROOT}/app/*.h ${ROOT}/host/*.cpp ${ROOT}/host/*.h
  ${ROOT}/platform/*.cpp ${ROOT}/platform/*.h ${ROOT}/sandbox/*.cpp ${ROOT}/sandbox/*.h
  ${ROOT}/tests/*.cpp ${ROOT}/tests/*.h ${ROOT}/bench/*.cpp ${ROOT}/bench/*.h
  ${ROOT}/tools/*.cpp ${ROOT}/tools/*.h)
execute_process(COMMAND ${CLANG_FORMAT} --dry-run -Werror ${sources}
  RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "Sources need clang-format (run scripts/format):\n${err}")
endif()
