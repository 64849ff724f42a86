# Two files that two runs of the same build made must be the same, byte for byte:
#
#   cmake -DFIRST=FILE -DSECOND=FILE -P tests/same_bytes.cmake
#
# Where they differ it says from which byte, and for a sound track (a WAVE file) from which
# moment of the track, so that the difference can be listened for and its cause looked for.
foreach(f FIRST SECOND)
  if(NOT EXISTS "${${f}}")
    message(FATAL_ERROR "${${f}} is missing: the run that makes it failed (see its own output)")
  endif()
endforeach()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files "${FIRST}" "${SECOND}" RESULT_VARIABLE same)
if(same EQUAL 0)
  return()
endif()

file(SIZE "${FIRST}" firstSize)
file(SIZE "${SECOND}" secondSize)
set(where "")
find_program(CMP cmp)
if(CMP)
  execute_process(COMMAND ${CMP} "${FIRST}" "${SECOND}" OUTPUT_VARIABLE said ERROR_VARIABLE said)
  if(said MATCHES "differ: (char|byte) ([0-9]+)")
    set(byte ${CMAKE_MATCH_2})
    set(where " from byte ${byte} on")
  elseif(said MATCHES "EOF on [^ ]+ after (char|byte) ([0-9]+)")
    math(EXPR byte "${CMAKE_MATCH_2} + 1")
    set(where " from byte ${byte} on (one is longer)")
  endif()
endif()

# A little-endian number of COUNT bytes at OFFSET of the first file.
function(read_le offset count out)
  file(READ "${FIRST}" hex OFFSET ${offset} LIMIT ${count} HEX)
  set(value "")
  foreach(i RANGE ${count})
    if(i LESS count)
      math(EXPR at "${i} * 2")
      string(SUBSTRING "${hex}" ${at} 2 b)
      set(value "${b}${value}")
    endif()
  endforeach()
  math(EXPR value "0x${value}")
  set(${out} ${value} PARENT_SCOPE)
endfunction()

file(READ "${FIRST}" magic LIMIT 4 HEX)
if(magic STREQUAL "52494646" AND DEFINED byte AND firstSize GREATER 44)  # "RIFF"
  read_le(22 2 channels)
  read_le(24 4 rate)
  read_le(34 2 bits)
  math(EXPR frameBytes "${channels} * ${bits} / 8")
  if(frameBytes GREATER 0 AND rate GREATER 0 AND byte GREATER 44)
    math(EXPR ms "(${byte} - 45) / ${frameBytes} * 1000 / ${rate}")
    math(EXPR s "${ms} / 1000")
    math(EXPR frac "${ms} % 1000")
    string(LENGTH "${frac}" digits)
    if(digits LESS 3)
      math(EXPR padLength "3 - ${digits}")
      string(REPEAT "0" ${padLength} pad)
      set(frac "${pad}${frac}")
    endif()
    set(where "${where}, ${s}.${frac} s into the sound track")
  endif()
endif()

message(FATAL_ERROR
  "${FIRST} (${firstSize} bytes) and ${SECOND} (${secondSize} bytes) differ${where}. "
  "The same build made two files from the same scenario, so something the render calls on "
  "draws on the clock, the machine's load, a thread or the run's memory: a random generator "
  "seeded from the time (the voice's breath and noise, the synthesizer's dither), a thread "
  "that loads samples, a library default that changed with its release. Render the voice alone "
  "and the tones alone in two runs each to see which part it is; a picture follows the sound "
  "track's lengths of speech, so a difference in both starts in the sound track.")
