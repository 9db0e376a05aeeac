# Makes the index of the shipped holiday calendars: what the program's calendar reader would take
# from each file, so that a lookup need not load the iCalendar library and parse every year.
#   cmake -DOUTPUT=<index> -P holiday-index.cmake <file.ics>...
# The shipped files are all of one form (scripts/holidays-ics.py makes them): all-day events with
# DTSTART;VALUE=DATE, DTEND;VALUE=DATE, a SUMMARY ending in "(休)" or "(班)" and no escaped text.
# A file of any other form stops the build: the index must say what the reader says, and a test
# compares the two for every shipped file.
#
# The index is text, one record a line, fields separated by tabs:
#   tarvo-holiday-index<TAB>1                          the form
#   F<TAB>name<TAB>bytes                               a calendar file and its size
#   E<TAB>first<TAB>after<TAB>kind<TAB>holiday        one event of the file above: its first day and
#                                                      the day after its last (YYYYMMDD), kind 1 for
#                                                      days off and 0 for working days
# The program uses a file's records only while the file beside the index has that size.
cmake_minimum_required(VERSION 3.20)

set(files)
math(EXPR last "${CMAKE_ARGC} - 1")
foreach(i RANGE 1 ${last})
  if(CMAKE_ARGV${i} MATCHES "\\.ics$")
    list(APPEND files "${CMAKE_ARGV${i}}")
  endif()
endforeach()
if(NOT OUTPUT)
  message(FATAL_ERROR "holiday-index: no OUTPUT")
endif()

set(index "tarvo-holiday-index\t1\n")
foreach(file ${files})
  get_filename_component(name "${file}" NAME)
  file(SIZE "${file}" bytes)
  file(READ "${file}" text)
  # Semicolons are CMake's list separators: the only ones the form has are before VALUE=DATE.
  string(REPLACE ";VALUE=DATE:" ":" text "${text}")
  if(text MATCHES ";|\\\\|\\[|\\]")
    message(FATAL_ERROR "holiday-index: ${file} has text escaped or with ';', '[' or ']': not of the shipped form")
  endif()
  # Unfolded as RFC 5545 says: a line end and one blank join two lines.
  string(REPLACE "\r" "" text "${text}")
  string(REPLACE "\n " "" text "${text}")
  string(REPLACE "\n" ";" lines "${text}")
  string(APPEND index "F\t${name}\t${bytes}\n")
  set(in_event FALSE)
  foreach(line ${lines})
    if(line STREQUAL "BEGIN:VEVENT")
      set(in_event TRUE)
      set(first "")
      set(after "")
      set(summary "")
      set(special "")
    elseif(line STREQUAL "END:VEVENT")
      set(in_event FALSE)
      if(summary MATCHES "^(.*)\\(休\\)$")
        set(kind 1)
      elseif(summary MATCHES "^(.*)\\(班\\)$")
        set(kind 0)
      else()
        message(FATAL_ERROR "holiday-index: ${file}: an event whose summary is not marked (休) or (班): ${summary}")
      endif()
      set(holiday "${CMAKE_MATCH_1}")
      if((kind EQUAL 1 AND NOT special STREQUAL "WORK-HOLIDAY") OR (kind EQUAL 0 AND NOT special STREQUAL "ALTERNATE-WORKDAY"))
        message(FATAL_ERROR "holiday-index: ${file}: the event ${summary} is marked two ways that disagree")
      endif()
      if(NOT first MATCHES "^[0-9]+$" OR NOT after MATCHES "^[0-9]+$")
        message(FATAL_ERROR "holiday-index: ${file}: the event ${summary} has no all-day DTSTART and DTEND")
      endif()
      string(APPEND index "E\t${first}\t${after}\t${kind}\t${holiday}\n")
    elseif(in_event)
      if(line MATCHES "^DTSTART:([0-9]+)$")
        set(first "${CMAKE_MATCH_1}")
      elseif(line MATCHES "^DTEND:([0-9]+)$")
        set(after "${CMAKE_MATCH_1}")
      elseif(line MATCHES "^SUMMARY:(.*)$")
        set(summary "${CMAKE_MATCH_1}")
      elseif(line MATCHES "^X-APPLE-SPECIAL-DAY:(.*)$")
        set(special "${CMAKE_MATCH_1}")
      elseif(line MATCHES "^(BEGIN|DTSTART|DTEND|DURATION|RRULE|RDATE)")
        message(FATAL_ERROR "holiday-index: ${file}: '${line}' is not of the shipped form")
      endif()
    endif()
  endforeach()
endforeach()
file(WRITE "${OUTPUT}.part" "${index}")
file(RENAME "${OUTPUT}.part" "${OUTPUT}")
