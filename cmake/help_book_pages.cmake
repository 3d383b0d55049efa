# Makes one platform's help pages from the shared sources (cmake -P).
#
#   cmake -DSOURCE_DIR=doc/help/en -DOUTPUT_DIR=build/help/linux/en -DPLATFORM=linux
#         -P cmake/help_book_pages.cmake
#
# Every file of SOURCE_DIR is copied into OUTPUT_DIR (emptied first), with the
# text that belongs to one platform only kept for PLATFORM (linux or windows)
# and dropped for the other:
#
#   <!-- linux -->text for Linux<!-- /linux -->
#   <!-- windows -->
#   <p>Text for Windows.</p>
#   <!-- /windows -->
#
# A marker on a line of its own goes with its line. Blocks do not nest. A
# block left open, a closing marker without its opening one, or a marker
# written in another way (a comment that begins with "linux" or "windows" in
# any case) stops the build with the file and line.

cmake_minimum_required(VERSION 3.16)

foreach(var SOURCE_DIR OUTPUT_DIR PLATFORM)
  if(NOT DEFINED ${var} OR "${${var}}" STREQUAL "")
    message(FATAL_ERROR "help_book_pages: ${var} is not set")
  endif()
endforeach()
get_filename_component(SOURCE_DIR "${SOURCE_DIR}" ABSOLUTE)
get_filename_component(OUTPUT_DIR "${OUTPUT_DIR}" ABSOLUTE)
set(platforms linux windows)
if(NOT PLATFORM IN_LIST platforms)
  message(FATAL_ERROR "help_book_pages: PLATFORM must be linux or windows, not '${PLATFORM}'")
endif()

# The number of line ends in `text`, added to the variable `counter`.
function(count_lines counter text)
  string(REGEX MATCHALL "\n" ends "${text}")
  list(LENGTH ends n)
  math(EXPR total "${${counter}} + ${n}")
  set(${counter} ${total} PARENT_SCOPE)
endfunction()

# Writes `file` with the other platform's blocks and all markers removed.
function(make_page file out_file)
  file(READ "${file}" rest)
  get_filename_component(name "${file}" NAME)
  set(out "")
  set(line 1)
  set(open "")        # the platform whose block we are in, or empty
  set(open_line 0)
  set(src_line_start TRUE)  # whether the text read so far ends a line
  while(TRUE)
    string(FIND "${rest}" "<!--" start)
    if(start EQUAL -1)
      break()
    endif()
    string(SUBSTRING "${rest}" 0 ${start} before)
    string(SUBSTRING "${rest}" ${start} -1 rest)
    string(FIND "${rest}" "-->" stop)
    if(stop EQUAL -1)
      count_lines(line "${before}")
      message(FATAL_ERROR "${file}:${line}: a comment is not closed")
    endif()
    math(EXPR stop "${stop} + 3")
    string(SUBSTRING "${rest}" 0 ${stop} comment)
    string(SUBSTRING "${rest}" ${stop} -1 rest)

    string(TOLOWER "${comment}" lower)
    if(NOT lower MATCHES "^<!--[ \t\r\n]*/?[ \t\r\n]*(linux|windows)([^a-z]|$)")
      # An ordinary comment: part of the text around it.
      count_lines(line "${before}${comment}")
      set(src_line_start FALSE)
      if(open STREQUAL "" OR open STREQUAL PLATFORM)
        string(APPEND out "${before}${comment}")
      endif()
      continue()
    endif()
    count_lines(line "${before}")
    if(NOT comment MATCHES "^<!-- (/?)(linux|windows) -->$")
      message(FATAL_ERROR "${file}:${line}: a platform marker must be written "
                          "<!-- linux -->, <!-- /linux -->, <!-- windows --> or "
                          "<!-- /windows -->, not ${comment}")
    endif()
    set(at ${line})
    set(closing "${CMAKE_MATCH_1}")
    set(which "${CMAKE_MATCH_2}")

    # A marker alone on its line takes the line with it.
    # (string(REGEX REPLACE) would not do for the line end: its "^" matches
    # again after each replacement and would take the blank lines below.)
    set(line_start FALSE)
    if("${before}" MATCHES "\n[ \t]*$" OR
       (src_line_start AND "${before}" MATCHES "^[ \t]*$"))
      set(line_start TRUE)
    endif()
    set(src_line_start FALSE)
    if(line_start AND "${rest}" MATCHES "^([ \t]*\r?\n)")
      set(src_line_start TRUE)
      string(LENGTH "${CMAKE_MATCH_1}" line_end)
      string(SUBSTRING "${rest}" ${line_end} -1 rest)
      string(REGEX REPLACE "[ \t]+$" "" before "${before}")
      math(EXPR line "${line} + 1")
    endif()
    if(open STREQUAL "" OR open STREQUAL PLATFORM)
      string(APPEND out "${before}")
    endif()

    if(closing STREQUAL "")
      if(NOT open STREQUAL "")
        message(FATAL_ERROR "${file}:${at}: <!-- ${which} --> inside the ${open} block "
                            "opened on line ${open_line}: blocks do not nest")
      endif()
      set(open "${which}")
      set(open_line ${at})
    else()
      if(open STREQUAL "")
        message(FATAL_ERROR "${file}:${at}: <!-- /${which} --> closes no block")
      endif()
      if(NOT open STREQUAL which)
        message(FATAL_ERROR "${file}:${at}: <!-- /${which} --> closes the ${open} block "
                            "opened on line ${open_line}")
      endif()
      set(open "")
    endif()
  endwhile()
  if(NOT open STREQUAL "")
    message(FATAL_ERROR "${file}:${open_line}: <!-- ${open} --> is not closed")
  endif()
  string(APPEND out "${rest}")
  file(WRITE "${out_file}" "${out}")
endfunction()

file(GLOB pages RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/*")
if(NOT pages)
  message(FATAL_ERROR "help_book_pages: no pages in ${SOURCE_DIR}")
endif()
file(REMOVE_RECURSE "${OUTPUT_DIR}")
file(MAKE_DIRECTORY "${OUTPUT_DIR}")
foreach(page ${pages})
  make_page("${SOURCE_DIR}/${page}" "${OUTPUT_DIR}/${page}")
endforeach()
