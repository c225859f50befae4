cmake_minimum_required(VERSION 3.20)
# Builds one manual page: the version put in, then scdoc with a fixed date.
file(READ ${SOURCE} text)
string(REPLACE "@VERSION@" "${VERSION}" text "${text}")
file(WRITE ${OUTPUT}.scd "${text}")
set(ENV{SOURCE_DATE_EPOCH} ${DATE})
execute_process(COMMAND ${SCDOC} INPUT_FILE ${OUTPUT}.scd OUTPUT_FILE ${OUTPUT}.tmp
                RESULT_VARIABLE status)
file(REMOVE ${OUTPUT}.scd)
if(NOT status EQUAL 0)
  file(REMOVE ${OUTPUT}.tmp)
  message(FATAL_ERROR "scdoc failed on ${SOURCE}")
endif()
file(RENAME ${OUTPUT}.tmp ${OUTPUT})
