# Fails unless the shared library's dynamic symbol table defines exactly the
# four entry points.
execute_process(COMMAND ${NM} -D --defined-only ${LIBRARY}
  OUTPUT_VARIABLE symbols RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${NM} failed on ${LIBRARY}")
endif()
string(REGEX MATCHALL "[^\n]+" lines "${symbols}")
set(found "")
foreach(line IN LISTS lines)
  string(REGEX REPLACE "^.* ([^ ]+)$" "\\1" name "${line}")
  list(APPEND found "${name}")
endforeach()
list(SORT found)
set(expected g726_enc g726_enc_deInit g726_enc_init g726_enc_setFormat)
if(NOT found STREQUAL expected)
  message(FATAL_ERROR "exported symbols: ${found}\nexpected exactly: ${expected}")
endif()
message(STATUS "exports exactly: ${found}")
