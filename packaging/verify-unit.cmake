# ctest: systemd-analyze verify on the server's unit, pointed at the binary just built (the
# installed path does not exist on a build machine). Warnings count as failures.
file(READ ${UNIT} text)
string(REPLACE "/usr/bin/orvanta-server" "${BINARY}" text "${text}")
file(WRITE ${WORK_DIR}/orvanta-server.service "${text}")
execute_process(COMMAND ${ANALYZE} verify ${WORK_DIR}/orvanta-server.service
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT rc EQUAL 0 OR NOT out STREQUAL "")
  message(FATAL_ERROR "systemd-analyze verify (${rc}):\n${out}")
endif()
