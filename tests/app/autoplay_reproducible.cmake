# Runs the same autoplayed round twice and requires identical output.
foreach(run 1 2)
  execute_process(COMMAND ${KESTRIX} --headless --autoplay --cards 4 --seed 7 --skill sloppy
                          --json --content ${CONTENT}
                  OUTPUT_VARIABLE out${run} RESULT_VARIABLE rc${run} ERROR_QUIET)
  if(NOT rc${run} EQUAL 0)
    message(FATAL_ERROR "autoplay run ${run} failed with ${rc${run}}")
  endif()
endforeach()
if(NOT out1 STREQUAL out2)
  message(FATAL_ERROR "autoplay output differs between runs:\n${out1}\n---\n${out2}")
endif()
string(JSON balls GET "${out1}" balls)
message(STATUS "autoplay output reproducible")
