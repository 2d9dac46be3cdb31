# Builds a database from SQL files: cmake -DSQLITE3=.. -DOUT=.. -DSOURCES=a;b -P make-master.cmake
# All files run as one script in one transaction, into a temp file that
# replaces OUT only when every statement succeeded.
set(script "${OUT}.sql")
set(tmp "${OUT}.tmp")
file(REMOVE "${tmp}" "${script}")
file(WRITE "${script}" "BEGIN;\n")
foreach(src IN LISTS SOURCES)
  file(READ "${src}" text)
  file(APPEND "${script}" "-- ${src}\n${text}\n")
endforeach()
file(APPEND "${script}" "COMMIT;\n")
execute_process(
  COMMAND "${SQLITE3}" -bail "${tmp}"
  INPUT_FILE "${script}"
  RESULT_VARIABLE rc
  ERROR_VARIABLE err)
if(NOT rc EQUAL 0 OR NOT err STREQUAL "")
  file(REMOVE "${tmp}")
  message(FATAL_ERROR "Master.dat: ${err}")
endif()
execute_process(COMMAND "${SQLITE3}" "${tmp}" "VACUUM;" RESULT_VARIABLE rc)
file(REMOVE "${script}")
file(RENAME "${tmp}" "${OUT}")
