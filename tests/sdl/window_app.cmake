# The game binary with a window but without a display: a screenshot is still written
# (offscreen), and a window without a display says so and points at --headless.
set(shot ${OUT}/app_screenshot.png)
file(MAKE_DIRECTORY ${OUT})
file(REMOVE ${shot})
execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY --unset=SDL_VIDEODRIVER SDL_AUDIODRIVER=dummy
                        ${KESTRIX} --debug-round 2 --screenshot ${shot} --after 1
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0 OR NOT EXISTS ${shot})
  message(FATAL_ERROR "no screenshot (exit ${rc}):\n${out}\n${err}")
endif()
file(SIZE ${shot} size)
if(size LESS 20000)
  message(FATAL_ERROR "the screenshot is only ${size} bytes")
endif()

execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY SDL_VIDEODRIVER=x11
                        ${KESTRIX} --debug-round 1
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 1 OR NOT err MATCHES "no display" OR NOT err MATCHES "--headless")
  message(FATAL_ERROR "without a display: exit ${rc}, said:\n${err}")
endif()
# The virtual display it suggests is a command that works as printed: the program by
# its full path, its own arguments, and no sound card needed.
string(FIND "${err}" "SDL_AUDIODRIVER=dummy xvfb-run -a -s \"-screen 0 1280x900x24\" ${KESTRIX} --debug-round 1" at)
if(at LESS 0)
  message(FATAL_ERROR "without a display, no working xvfb-run command:\n${err}")
endif()
# As a player starts it: no driver named, so SDL would fall back to one that shows
# nothing; the game must still say there is no display (and not run unseen).
execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY --unset=SDL_VIDEODRIVER
                        ${KESTRIX} --debug-round 1
                TIMEOUT 60
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 1 OR NOT err MATCHES "no display" OR NOT err MATCHES "--headless")
  message(FATAL_ERROR "without a display or a driver: exit ${rc}, said:\n${err}")
endif()
message(STATUS "screenshot written; no display reported")
