# Runs COMMAND (a ;-list) and fails unless its standard output equals the file EXPECTED byte
# for byte and it exits with 0. EMULATOR, when given, runs it (Wine for a cross build).
execute_process(COMMAND ${EMULATOR} ${COMMAND} OUTPUT_VARIABLE actual RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "exit status ${status}")
endif()
file(READ ${EXPECTED} expected)
if(NOT actual STREQUAL expected)
  message(FATAL_ERROR "output differs from ${EXPECTED}:\n${actual}")
endif()
