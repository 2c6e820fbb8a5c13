# The game as a player starts it, without a window: its own backend in-process, its files
# in the XDG folders given here. A damaged config file is reported and left out; what the
# first start gave the new profile (the first-time items and their flag, the settled upgrade
# bonus) is on the backend when it quits; the second start signs in as the same player.
set(home ${OUT}/start-only-home)
file(REMOVE_RECURSE ${home})
file(MAKE_DIRECTORY ${home}/config/kestrix)
file(WRITE ${home}/config/kestrix/config.json "{\"ads_enabled\": tru")
# The first start asks for the log; the second does not, and a release build then
# writes no line at all (the embedded backend's included).
set(log1 --log warning)
set(log2)
foreach(run 1 2)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env XDG_DATA_HOME=${home}/data
                          XDG_CONFIG_HOME=${home}/config ${KESTRIX} --headless --start-only
                          ${log${run}}
                  TIMEOUT 60 RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0 OR NOT out MATCHES "kestrix: started")
    message(FATAL_ERROR "start ${run}: exit ${rc}\n${out}\n${err}")
  endif()
  if((run EQUAL 1 OR DEBUG_BUILD) AND NOT err MATCHES "Ignoring the configuration file")
    message(FATAL_ERROR "start ${run}: the damaged config file was not reported:\n${err}")
  endif()
  if(run EQUAL 2 AND NOT DEBUG_BUILD AND NOT err STREQUAL "")
    message(FATAL_ERROR "a release build wrote log lines without --log:\n${err}")
  endif()
  if(run EQUAL 1)
    # The profile's stored form is plain JSON text in the database file.
    file(GLOB db_files ${home}/data/kestrix/kestrix.db*)
    set(stored "")
    foreach(db ${db_files})
      file(STRINGS ${db} found REGEX "chipBonusVersion" ENCODING UTF-8)
      string(APPEND stored "${found}")
    endforeach()
    if(NOT stored MATCHES "\"installed\"" OR NOT stored MATCHES "\"chipBonusVersion\": *55")
      message(FATAL_ERROR "the first start quit without storing what it gave the profile")
    endif()
  endif()
  file(READ ${home}/data/kestrix/identity.json identity${run})
  file(READ ${home}/data/kestrix/preferences.json store${run})
  string(JSON user${run} GET "${store${run}}" ZULAppUserId)
endforeach()
if(NOT identity1 STREQUAL identity2 OR NOT user1 STREQUAL user2 OR user1 STREQUAL "")
  message(FATAL_ERROR "the second start is another player: ${user1} / ${user2}")
endif()
if(NOT EXISTS ${home}/data/kestrix/kestrix.db)
  message(FATAL_ERROR "the embedded backend kept no database in the data folder")
endif()
file(REMOVE_RECURSE ${home})
message(STATUS "started twice as player ${user1}")
