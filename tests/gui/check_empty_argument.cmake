# orvex given an empty project name ends at once with a message and status 1, before any window.
execute_process(COMMAND ${ORVEX} "" RESULT_VARIABLE status ERROR_VARIABLE err TIMEOUT 20)
if(NOT status EQUAL 1)
  message(FATAL_ERROR "orvex \"\" ended with ${status}, not 1: ${err}")
endif()
if(NOT err MATCHES "usage: orvex")
  message(FATAL_ERROR "orvex \"\" gave no message: ${err}")
endif()
