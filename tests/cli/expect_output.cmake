# Runs COMMAND (a ;-list) and fails unless its standard output equals the file EXPECTED byte
# for byte and it exits with EXPECTED_STATUS (0 when not given). EMULATOR, when given, runs it
# (Wine for a cross build).
if(NOT DEFINED EXPECTED_STATUS)
  set(EXPECTED_STATUS 0)
endif()
execute_process(COMMAND ${EMULATOR} ${COMMAND} OUTPUT_VARIABLE actual RESULT_VARIABLE status)
if(NOT status EQUAL EXPECTED_STATUS)
  message(FATAL_ERROR "exit status ${status}")
endif()
file(READ ${EXPECTED} expected)
if(NOT actual STREQUAL expected)
  message(FATAL_ERROR "output differs from ${EXPECTED}:\n${actual}")
endif()
