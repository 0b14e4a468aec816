# Makes the configuration shipped with the demo database: [BASE] names the database, and the
# card brand and type lists are the ones its records hold, printed by `dravello-cli lists`, so
# they always match the data.
# Usage: cmake -DCLI=dravello-cli -DDATABASE=bins_iso_demo.csv -DOUTPUT=Dravello.ini -P this
# A cross-built CLI runs through EMULATOR (the program and its arguments, joined by |), after
# SETUP (a command joined the same way) when that is given.
string(REPLACE "|" ";" EMULATOR "${EMULATOR}")
string(REPLACE "|" ";" SETUP "${SETUP}")
if(SETUP)
  execute_process(COMMAND ${SETUP} RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${SETUP} failed (${status})")
  endif()
endif()
get_filename_component(name ${DATABASE} NAME)
file(WRITE ${OUTPUT}.base "[BASE]\r\nKorvessa=${name}\r\n")
execute_process(COMMAND ${EMULATOR} ${CLI} lists --db ${DATABASE}
                OUTPUT_FILE ${OUTPUT}.lists
                RESULT_VARIABLE status
                ERROR_VARIABLE message)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "dravello-cli lists --db ${DATABASE} failed (${status}): ${message}")
endif()
# Byte for byte: the lists are single-byte text with CR LF line breaks.
execute_process(COMMAND ${CMAKE_COMMAND} -E cat ${OUTPUT}.base ${OUTPUT}.lists
                OUTPUT_FILE ${OUTPUT}.new
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cannot write ${OUTPUT}.new")
endif()
file(RENAME ${OUTPUT}.new ${OUTPUT})
file(REMOVE ${OUTPUT}.base ${OUTPUT}.lists)
