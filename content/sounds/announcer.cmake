# Speaks the announcer calls of one language with espeak-ng into OUT/<call>.wav: the
# ball calls "b1" ... "o75" (letter, then number) and the named calls of that
# language in CALLS (announcer.json).
#   cmake -DESPEAK=espeak-ng -DCALLS=announcer.json -DLANGUAGE=de -DOUT=dir -P announcer.cmake
file(READ ${CALLS} recipe)
string(JSON speed GET "${recipe}" speed)
string(JSON pitch GET "${recipe}" pitch)
string(JSON amplitude GET "${recipe}" amplitude)
string(JSON voice GET "${recipe}" languages ${LANGUAGE} voice)
file(MAKE_DIRECTORY ${OUT})

function(speak name words)
  execute_process(COMMAND ${ESPEAK} -v ${voice} -s ${speed} -p ${pitch} -a ${amplitude}
                          -w "${OUT}/${name}.wav" "${words}"
                  RESULT_VARIABLE rc OUTPUT_QUIET ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "espeak-ng failed on \"${words}\" (${LANGUAGE}): ${err}")
  endif()
endfunction()

set(letters b i n g o)
foreach(column RANGE 4)
  list(GET letters ${column} letter)
  string(JSON spoken GET "${recipe}" languages ${LANGUAGE} letters ${letter})
  math(EXPR first "${column} * 15 + 1")
  math(EXPR last "${column} * 15 + 15")
  foreach(number RANGE ${first} ${last})
    speak("${letter}${number}" "${spoken}, ${number}")
  endforeach()
endforeach()

string(JSON count LENGTH "${recipe}" languages ${LANGUAGE} calls)
math(EXPR lastCall "${count} - 1")
foreach(i RANGE ${lastCall})
  string(JSON name MEMBER "${recipe}" languages ${LANGUAGE} calls ${i})
  string(JSON words GET "${recipe}" languages ${LANGUAGE} calls "${name}")
  speak("${name}" "${words}")
endforeach()
