# Speaks the announcer calls with espeak-ng into OUT/<call>.wav: the ball calls
# "b1" ... "o75" (letter, then number) and the named calls of CALLS (announcer.json).
#   cmake -DESPEAK=espeak-ng -DCALLS=announcer.json -DOUT=dir -P announcer.cmake
file(READ ${CALLS} recipe)
string(JSON voice GET "${recipe}" voice)
string(JSON speed GET "${recipe}" speed)
string(JSON pitch GET "${recipe}" pitch)
string(JSON amplitude GET "${recipe}" amplitude)
file(MAKE_DIRECTORY ${OUT})

function(speak name words)
  execute_process(COMMAND ${ESPEAK} -v ${voice} -s ${speed} -p ${pitch} -a ${amplitude}
                          -w "${OUT}/${name}.wav" "${words}"
                  RESULT_VARIABLE rc OUTPUT_QUIET ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "espeak-ng failed on \"${words}\": ${err}")
  endif()
endfunction()

set(letters b i n g o)
foreach(column RANGE 4)
  list(GET letters ${column} letter)
  string(JSON spoken GET "${recipe}" letters ${letter})
  math(EXPR first "${column} * 15 + 1")
  math(EXPR last "${column} * 15 + 15")
  foreach(number RANGE ${first} ${last})
    speak("${letter}${number}" "${spoken}, ${number}")
  endforeach()
endforeach()

string(JSON count LENGTH "${recipe}" calls)
math(EXPR lastCall "${count} - 1")
foreach(i RANGE ${lastCall})
  string(JSON name MEMBER "${recipe}" calls ${i})
  string(JSON words GET "${recipe}" calls "${name}")
  speak("${name}" "${words}")
endforeach()
