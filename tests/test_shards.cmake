# Run after a test program is linked (cmake -P): lists its tests and writes
# OUT, the ctest file that runs them in shards of at most PER_SHARD tests,
# each shard one process (GTEST_TOTAL_SHARDS, GTEST_SHARD_INDEX). Named
# NAME k/N, labelled LABEL.
#
# PROGRAM, NAME, LABEL, PER_SHARD, TIMEOUT, OUT are given with -D.

execute_process(
  COMMAND "${CMAKE_COMMAND}" -E env QT_QPA_PLATFORM=offscreen "${PROGRAM}" --gtest_list_tests
  OUTPUT_VARIABLE listing
  RESULT_VARIABLE result
  TIMEOUT 60)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} --gtest_list_tests failed (${result}):\n${listing}")
endif()

# A test's line is indented; its suite's is not.
string(REGEX MATCHALL "\n  [^\n]+" tests "\n${listing}")
list(LENGTH tests count)
math(EXPR shards "(${count} + ${PER_SHARD} - 1) / ${PER_SHARD}")
if(shards LESS 1)
  set(shards 1)
endif()

set(text "")
math(EXPR last "${shards} - 1")
foreach(index RANGE ${last})
  math(EXPR number "${index} + 1")
  set(test "${NAME} ${number}/${shards}")
  string(APPEND text
    "add_test([=[${test}]=] [=[${PROGRAM}]=])\n"
    "set_tests_properties([=[${test}]=] PROPERTIES"
    " ENVIRONMENT [=[QT_QPA_PLATFORM=offscreen;GTEST_TOTAL_SHARDS=${shards};GTEST_SHARD_INDEX=${index}]=]"
    " TIMEOUT ${TIMEOUT} LABELS ${LABEL})\n")
endforeach()
file(WRITE "${OUT}" "${text}")
