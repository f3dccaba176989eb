# Every C++ source and header under the folders given (but those matching EXCLUDE) is formatted
# as .clang-format says.
set(files "")
foreach(folder IN LISTS FOLDERS)
  file(GLOB_RECURSE found ${folder}/*.h ${folder}/*.cpp)
  list(APPEND files ${found})
endforeach()
if(EXCLUDE)
  list(FILTER files EXCLUDE REGEX "${EXCLUDE}")
endif()
execute_process(COMMAND ${CLANG_FORMAT} --style=file:${STYLE} --dry-run --Werror ${files}
                RESULT_VARIABLE status ERROR_VARIABLE report)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "not formatted:\n${report}")
endif()
