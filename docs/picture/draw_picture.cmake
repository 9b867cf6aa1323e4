# Draws a program's screen as SVG and writes it or checks it, run as
#   cmake -DMODE=write|check -DPROGRAM=<program> -DINPUT=<line> -DSCROLL_ROWS=<n>
#         -DCOLOURS=<palette> -DTITLE=<text> -DGENERATOR=<screen_picture>
#         -DSETSID=<setsid> -DPICTURE=<committed svg> -DSCRATCH=<path prefix>
#         -P draw_picture.cmake
# The program runs with no terminal at all (a new session, so it cannot reach
# the terminal of whoever runs this), its input the line and a line end, its
# output piped into the generator. write: the SVG replaces PICTURE. check: it
# must equal PICTURE byte for byte.
cmake_minimum_required(VERSION 3.25)

file(WRITE ${SCRATCH}.input "${INPUT}\n")
execute_process(COMMAND ${SETSID} -w ${PROGRAM}
                COMMAND ${GENERATOR} ${SCROLL_ROWS} ${COLOURS} ${TITLE}
                INPUT_FILE ${SCRATCH}.input
                OUTPUT_FILE ${SCRATCH}.svg
                ERROR_VARIABLE errors
                RESULTS_VARIABLE statuses)
if(NOT statuses STREQUAL "0;0")
  message(FATAL_ERROR "${PROGRAM} | screen_picture ended with ${statuses}:\n${errors}")
endif()

if(MODE STREQUAL "write")
  file(COPY_FILE ${SCRATCH}.svg ${PICTURE} ONLY_IF_DIFFERENT)
  message(STATUS "${PICTURE} is up to date")
elseif(MODE STREQUAL "check")
  file(READ ${PICTURE} committed)
  file(READ ${SCRATCH}.svg drawn)
  if(NOT committed STREQUAL drawn)
    message(FATAL_ERROR "${PICTURE} is not the screen the program draws now (${SCRATCH}.svg); "
                        "draw it again with: cmake --build <build> --target picture")
  endif()
else()
  message(FATAL_ERROR "draw_picture.cmake: unknown MODE '${MODE}'")
endif()
