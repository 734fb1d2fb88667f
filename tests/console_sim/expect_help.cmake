# Runs PROGRAM --help (through EMULATOR, Wine for a cross build) and fails unless it exits with 0
# and its standard output is the usage.
execute_process(COMMAND ${EMULATOR} ${PROGRAM} --help OUTPUT_VARIABLE out ERROR_VARIABLE err
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "exit status ${status}: ${err}")
endif()
if(NOT out MATCHES "^usage: plexaro-console-sim --library FILE --drive DIR")
  message(FATAL_ERROR "not the usage on standard output:\n${out}")
endif()
