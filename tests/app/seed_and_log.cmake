# Without --seed every run deals anew (the report names the seed it drew); a release
# build writes no log line unless --log asks for one, a debug build logs by default.
foreach(run 1 2)
  execute_process(COMMAND ${KESTRIX} --headless --autoplay --cards 1 --json --content ${CONTENT}
                  OUTPUT_VARIABLE out${run} ERROR_VARIABLE err${run} RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "autoplay run ${run} failed with ${rc}:\n${err${run}}")
  endif()
  string(JSON seed${run} GET "${out${run}}" seed)
endforeach()
if(seed1 EQUAL seed2)
  message(FATAL_ERROR "two runs without --seed both used seed ${seed1}")
endif()

execute_process(COMMAND ${KESTRIX} --headless --autoplay --cards 1 --content ${CONTENT}
                OUTPUT_VARIABLE out ERROR_VARIABLE quiet RESULT_VARIABLE rc)
execute_process(COMMAND ${KESTRIX} --headless --autoplay --cards 1 --content ${CONTENT} --log info
                OUTPUT_VARIABLE out ERROR_VARIABLE asked RESULT_VARIABLE rc)
if(NOT asked MATCHES "I \\[GameDataManager\\]")
  message(FATAL_ERROR "--log info wrote no info line:\n${asked}")
endif()
if(DEBUG_BUILD)
  if(quiet STREQUAL "")
    message(FATAL_ERROR "a debug build wrote no log line")
  endif()
elseif(NOT quiet STREQUAL "")
  message(FATAL_ERROR "a release build wrote log lines without --log:\n${quiet}")
endif()
message(STATUS "seeds ${seed1} and ${seed2}; release builds quiet")
