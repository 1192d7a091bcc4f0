# Writes the gzipped manual page of one program (cmake -P, at build time):
#
#   cmake -DNAME=<command> -DSUMMARY=<one line> -DVERSION=<version> -DOUTPUT=<file.1.gz>
#         [-DPROGRAM=<built program>] [-DDESCRIPTION_FILE=<text file>]
#         [-DSECTIONS_FILE=<roff file>] -P ManPage.cmake
#
# The page's DESCRIPTION is the text of DESCRIPTION_FILE (filled), else what PROGRAM
# prints for --help (its lines kept; it must end with 0); with both, the help text is
# the OPTIONS section. SECTIONS_FILE, roff, follows as it is (ENVIRONMENT, FILES).
# gzip -9n leaves out the name and time, so the page is the same from every build.
foreach(required NAME SUMMARY VERSION OUTPUT)
  if(NOT DEFINED ${required})
    message(FATAL_ERROR "ManPage.cmake: ${required} is not given")
  endif()
endforeach()

# Text as roff: a backslash is \e; a line starting with . or ' would be a request.
function(roff_text out text)
  string(REPLACE "\\" "\\e" text "${text}")
  string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" text "${text}")
  string(REGEX REPLACE "\n+$" "" text "${text}")
  string(REPLACE "-" "\\-" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# The help text keeps its lines; a description is filled.
if(DEFINED PROGRAM)
  execute_process(COMMAND ${PROGRAM} --help RESULT_VARIABLE result OUTPUT_VARIABLE help ERROR_VARIABLE errors)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${PROGRAM} --help ended with ${result}: ${errors}")
  endif()
  roff_text(help "${help}")
  set(help ".nf\n${help}\n.fi")
endif()
if(DEFINED DESCRIPTION_FILE)
  file(READ "${DESCRIPTION_FILE}" description)
  roff_text(description "${description}")
  if(DEFINED PROGRAM)
    set(description "${description}\n.SH OPTIONS\n${help}")
  endif()
elseif(DEFINED PROGRAM)
  set(description "${help}")
else()
  message(FATAL_ERROR "ManPage.cmake: neither PROGRAM nor DESCRIPTION_FILE is given")
endif()
set(sections "")
if(DEFINED SECTIONS_FILE)
  file(READ "${SECTIONS_FILE}" sections)
endif()
string(REPLACE "-" "\\-" summary "${SUMMARY}")
string(TOUPPER "${NAME}" title)

set(page ".TH \"${title}\" 1 \"\" \"Lumo ${VERSION}\" \"User Commands\"
.nh
.ad l
.SH NAME
${NAME} \\- ${summary}
.SH DESCRIPTION
${description}
${sections}")
string(REGEX REPLACE "\\.gz$" "" plain "${OUTPUT}")
file(WRITE "${plain}" "${page}")
execute_process(COMMAND gzip -9nf "${plain}" RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "gzip of ${plain} failed")
endif()
