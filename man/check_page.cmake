# Checks one manual page with one tool, run as
#   cmake -DTOOL=groff|man -DCOMMAND=<path> -DPAGE=<page> -DPROGRAM=<name> -P check_page.cmake
# groff: the page opens with its coding line (the Russian texts are UTF-8, and
#        a reader need not guess that) and, read through it, gives no warning.
# man:   `man -l` renders it without a word on the error output, and the
#        rendering holds the program's name and its Russian prompt in UTF-8.
cmake_minimum_required(VERSION 3.25)

if(TOOL STREQUAL "groff")
  file(STRINGS ${PAGE} first LIMIT_COUNT 1)
  if(NOT first STREQUAL [[.\" -*- coding: UTF-8 -*-]])
    message(FATAL_ERROR "${PAGE} does not open with its coding line: ${first}")
  endif()
  # -k reads the page's encoding from its coding line; -ww turns on every
  # warning; -z formats without output.
  execute_process(COMMAND ${COMMAND} -k -Tutf8 -man -ww -z ${PAGE}
                  RESULT_VARIABLE status ERROR_VARIABLE warnings)
  if(NOT status EQUAL 0 OR NOT warnings STREQUAL "")
    message(FATAL_ERROR "groff finds fault with ${PAGE} (status ${status}):\n${warnings}")
  endif()
elseif(TOOL STREQUAL "man")
  set(ENV{LC_ALL} C.UTF-8)
  set(ENV{MANWIDTH} 80)
  set(ENV{MANPAGER} cat)
  execute_process(COMMAND ${COMMAND} --warnings -l ${PAGE}
                  RESULT_VARIABLE status OUTPUT_VARIABLE shown ERROR_VARIABLE warnings)
  if(NOT status EQUAL 0 OR NOT warnings STREQUAL "")
    message(FATAL_ERROR "man -l ${PAGE} fails (status ${status}):\n${warnings}")
  endif()
  string(TOUPPER ${PROGRAM} title)
  foreach(expected IN ITEMS "${title}(1)" "NAME" "EXIT STATUS"
                            "введите число для разложения на множители:")
    string(FIND "${shown}" "${expected}" at)
    if(at EQUAL -1)
      message(FATAL_ERROR "man -l ${PAGE} does not show \"${expected}\":\n${shown}")
    endif()
  endforeach()
else()
  message(FATAL_ERROR "check_page.cmake: unknown TOOL '${TOOL}'")
endif()
