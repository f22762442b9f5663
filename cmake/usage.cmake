# rovanta's command line, said once: "rovanta --help" (generated/rovanta_usage.h)
# and the manual page (packaging/linux/rovanta.1.in) are both made of it here,
# so that the two cannot come to differ.
#
# Each option is two entries: "NAME ARGUMENT" (the argument may be absent) and
# what it does, as a sentence. No semicolons or double quotes in the texts.
set(ROVANTA_USAGE_SUMMARY
    "Starts Rovanta on a simulated desktop beside a stand-in chat client.")
set(ROVANTA_NO_DISPLAY_RULE
    "With no display (none of DISPLAY, WAYLAND_DISPLAY and QT_QPA_PLATFORM set), it says so and prints what Rovanta does in a demonstration script, run in virtual time, instead.")
set(ROVANTA_OPTIONS
    "--version" "Print the version and exit."
    "--help" "Print the usage text and exit.")
set(ROVANTA_DEVELOPMENT_OPTIONS
    "--measure-idle-cpu SECONDS"
    "Run offscreen with message idle and the answering machine on for SECONDS, print the CPU share while waiting, and exit."
    "--screenshot FILE"
    "Save a picture of the screen to FILE once the greeting is over, and exit."
    "--client-log FILE"
    "Also write each line of the stand-in's log of what the client did to FILE.")

# `text` broken into lines of at most `width` characters, each after the first
# indented by `indent` blanks; the result in `out`.
function(rovanta_wrap out text width indent)
  string(REPEAT " " ${indent} pad)
  string(REGEX MATCHALL "[^ ]+" words "${text}")
  set(result "")
  set(line "")
  foreach(word IN LISTS words)
    if(line STREQUAL "")
      set(line "${word}")
    else()
      string(LENGTH "${line} ${word}" length)
      if(length GREATER width)
        string(APPEND result "${line}\n${pad}")
        set(line "${word}")
      else()
        string(APPEND line " ${word}")
      endif()
    endif()
  endforeach()
  set(${out} "${result}${line}" PARENT_SCOPE)
endfunction()

# The options' rows of --help, under `heading`.
function(rovanta_help_rows out heading)
  set(rows "${heading}\n")
  set(pairs ${ARGN})
  list(LENGTH pairs count)
  math(EXPR last "${count} - 1")
  foreach(i RANGE 0 ${last} 2)
    math(EXPR j "${i} + 1")
    list(GET pairs ${i} option)
    list(GET pairs ${j} text)
    string(LENGTH "${option}" length)
    math(EXPR gap "28 - ${length}")
    if(gap LESS 2)
      set(gap 2)
    endif()
    string(REPEAT " " ${gap} blanks)
    rovanta_wrap(wrapped "${text}" 49 30)
    string(APPEND rows "  ${option}${blanks}${wrapped}\n")
  endforeach()
  set(${out} "${rows}" PARENT_SCOPE)
endfunction()

# The options' entries of the manual page (.TP, the name bold, the argument
# in italics).
function(rovanta_man_rows out)
  set(rows "")
  set(pairs ${ARGN})
  list(LENGTH pairs count)
  math(EXPR last "${count} - 1")
  foreach(i RANGE 0 ${last} 2)
    math(EXPR j "${i} + 1")
    list(GET pairs ${i} option)
    list(GET pairs ${j} text)
    string(REPLACE "-" "\\-" option "${option}")
    if(option MATCHES "^([^ ]+) (.+)$")
      string(APPEND rows ".TP\n.BI \"${CMAKE_MATCH_1} \" ${CMAKE_MATCH_2}\n${text}\n")
    else()
      string(APPEND rows ".TP\n.B ${option}\n${text}\n")
    endif()
  endforeach()
  string(REGEX REPLACE "\n$" "" rows "${rows}")
  set(${out} "${rows}" PARENT_SCOPE)
endfunction()

# The usage lines: the program alone, each ordinary option, and the
# development options together.
set(synopsis "rovanta")
set(development "")
list(LENGTH ROVANTA_DEVELOPMENT_OPTIONS count)
math(EXPR last "${count} - 1")
foreach(i RANGE 0 ${last} 2)
  list(GET ROVANTA_DEVELOPMENT_OPTIONS ${i} option)
  string(APPEND development " [${option}]")
endforeach()
set(ROVANTA_MAN_SYNOPSIS ".B rovanta\n.br\n")
list(LENGTH ROVANTA_OPTIONS count)
math(EXPR last "${count} - 1")
foreach(i RANGE 0 ${last} 2)
  list(GET ROVANTA_OPTIONS ${i} option)
  string(APPEND synopsis "\n       rovanta ${option}")
  string(REPLACE "-" "\\-" roff "${option}")
  string(APPEND ROVANTA_MAN_SYNOPSIS ".B rovanta\n.B ${roff}\n.br\n")
endforeach()
string(APPEND synopsis "\n       rovanta${development}")
string(REPLACE "-" "\\-" roff "${development}")
string(REGEX REPLACE " \\[([^] ]+) ([^]]+)\\]" "\n.RB [ \"\\1 \"\n.IR \\2 ]" roff "${roff}")
string(APPEND ROVANTA_MAN_SYNOPSIS ".B rovanta${roff}")

rovanta_wrap(summary "${ROVANTA_USAGE_SUMMARY} ${ROVANTA_NO_DISPLAY_RULE}" 79 0)
rovanta_help_rows(rows "Options:" ${ROVANTA_OPTIONS})
rovanta_help_rows(development_rows "Options for development:" ${ROVANTA_DEVELOPMENT_OPTIONS})
set(ROVANTA_HELP_TEXT "usage: ${synopsis}\n${summary}\n\n${rows}${development_rows}")
rovanta_man_rows(ROVANTA_MAN_OPTIONS ${ROVANTA_OPTIONS})
rovanta_man_rows(ROVANTA_MAN_DEVELOPMENT_OPTIONS ${ROVANTA_DEVELOPMENT_OPTIONS})
# The names of the variables in bold.
string(REGEX REPLACE "(WAYLAND_DISPLAY|QT_QPA_PLATFORM|DISPLAY)" "\\\\fB\\1\\\\fR"
       ROVANTA_MAN_NO_DISPLAY_RULE "${ROVANTA_NO_DISPLAY_RULE}")

# The help text as a C++ string literal.
string(REPLACE "\\" "\\\\" literal "${ROVANTA_HELP_TEXT}")
string(REPLACE "\"" "\\\"" literal "${literal}")
string(REPLACE "\n" "\\n\"\n    \"" literal "${literal}")
set(ROVANTA_HELP_LITERAL "\"${literal}\"")
