# Writes the gzipped manual page of one program (cmake -P, at build time):
#
#   cmake -DNAME=<command> -DSUMMARY=<one line> -DVERSION=<version> -DOUTPUT=<file.1.gz>
#         [-DPROGRAM=<built program> | -DDESCRIPTION_FILE=<text file>] -P ManPage.cmake
#
# The page's description is what PROGRAM prints for --help (it must end with 0),
# else the text of DESCRIPTION_FILE (filled). gzip -9n leaves out the name and time, so the
# page is the same from every build.
foreach(required NAME SUMMARY VERSION OUTPUT)
  if(NOT DEFINED ${required})
    message(FATAL_ERROR "ManPage.cmake: ${required} is not given")
  endif()
endforeach()

# The help text keeps its lines; a description is filled.
if(DEFINED PROGRAM)
  set(begin ".nf\n")
  set(end "\n.fi")
  execute_process(COMMAND ${PROGRAM} --help RESULT_VARIABLE result OUTPUT_VARIABLE text ERROR_VARIABLE errors)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${PROGRAM} --help ended with ${result}: ${errors}")
  endif()
else()
  set(begin "")
  set(end "")
  file(READ "${DESCRIPTION_FILE}" text)
endif()

# roff: a backslash is \e; a line starting with . or ' would be a request.
string(REPLACE "\\" "\\e" text "${text}")
string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" text "${text}")
string(REGEX REPLACE "\n+$" "" text "${text}")
string(REPLACE "-" "\\-" text "${text}")
string(REPLACE "-" "\\-" summary "${SUMMARY}")
string(TOUPPER "${NAME}" title)

set(page ".TH \"${title}\" 1 \"\" \"Lumo ${VERSION}\" \"User Commands\"
.SH NAME
${NAME} \\- ${summary}
.SH DESCRIPTION
${begin}${text}${end}
")
string(REGEX REPLACE "\\.gz$" "" plain "${OUTPUT}")
file(WRITE "${plain}" "${page}")
execute_process(COMMAND gzip -9nf "${plain}" RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "gzip of ${plain} failed")
endif()
