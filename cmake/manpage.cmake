# manpage.cmake: writes a manual page from its template and the program's own
# --help text, so that the page never tells other options than the program.
# Usage: cmake -DPROGRAM=<exe> -DTEMPLATE=<name.1.in> -DOUT=<name.1>
#              -DVERSION=<x.y.z> -DDATADIR=<installed data folder> -P manpage.cmake
cmake_minimum_required(VERSION 3.25)
# (A sanitizer build of the program must not fail the page over a leak report.)
execute_process(COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0 ${PROGRAM} --help
  OUTPUT_VARIABLE help RESULT_VARIABLE rc)
if(NOT rc EQUAL 0 OR help STREQUAL "")
  message(FATAL_ERROR "${PROGRAM} --help failed (${rc})")
endif()
string(STRIP "${help}" help)
# roff: a backslash is an escape, a line starting with a dot or a quote is a
# request, and a plain hyphen may be set as a hyphen rather than a minus.
string(REPLACE "\\" "\\e" help "${help}")
string(REPLACE "-" "\\-" help "${help}")
string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" help "${help}")
file(READ ${TEMPLATE} page)
string(REPLACE "@HELP@" "${help}" page "${page}")
string(REPLACE "@VERSION@" "${VERSION}" page "${page}")
string(REPLACE "@DATADIR@" "${DATADIR}" page "${page}")
file(WRITE ${OUT} "${page}")
