# orvex --version and --help answer on standard output and end 0 before any window: they work
# with no display to open one on (help2man and packagers run them so).
execute_process(COMMAND ${ORVEX} --version RESULT_VARIABLE status OUTPUT_VARIABLE out
                ERROR_VARIABLE err TIMEOUT 20)
if(NOT status EQUAL 0 OR NOT out STREQUAL "orvex ${VERSION}\n")
  message(FATAL_ERROR "orvex --version ended with ${status}: '${out}' ${err}")
endif()
execute_process(COMMAND ${ORVEX} --help RESULT_VARIABLE status OUTPUT_VARIABLE out
                ERROR_VARIABLE err TIMEOUT 20)
if(NOT status EQUAL 0 OR NOT out MATCHES "^Usage: orvex \\[PROJECT.prj\\]\n.*--version")
  message(FATAL_ERROR "orvex --help ended with ${status}: '${out}' ${err}")
endif()
