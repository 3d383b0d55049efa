# Message catalog chores, run with `cmake -P`:
#
#   -DMODE=pot    -DSOURCE_DIR=<top> -DOUTPUT=<file.pot>
#       extract every translatable text of the program's sources into a
#       template (the _(), wxTRANSLATE and wxPLURAL markers);
#   -DMODE=check  -DSOURCE_DIR=<top> -DPO=<lang.po> -DWORK_DIR=<scratch dir>
#       fail when a text of the sources has no translation in the catalog,
#       when a translation is marked fuzzy, or when msgfmt finds a format or
#       accelerator mismatch.
#
# Both modes scan the sources afresh, so texts added since the last configure
# run are seen too.

cmake_minimum_required(VERSION 3.16)

find_program(XGETTEXT xgettext REQUIRED)

# The folders with user-visible texts: the program's and the command-line
# tools' (which load the same catalog). Tests carry none.
set(text_folders app dump settings awx serial tools imagefile porttext base)

function(grabix_extract output)
  set(files)
  foreach(folder ${text_folders})
    file(GLOB_RECURSE found RELATIVE ${SOURCE_DIR}
         ${SOURCE_DIR}/${folder}/*.cpp ${SOURCE_DIR}/${folder}/*.h)
    list(APPEND files ${found})
  endforeach()
  list(SORT files)
  execute_process(
    COMMAND ${XGETTEXT} --language=C++ --from-code=UTF-8
            --keyword=_ --keyword=wxTRANSLATE --keyword=wxPLURAL:1,2
            --add-comments=TRANSLATORS: --add-location=file
            --package-name=grabix --force-po
            --output=${output} ${files}
    WORKING_DIRECTORY ${SOURCE_DIR}
    RESULT_VARIABLE rc
    ERROR_VARIABLE err)
  # xgettext always warns about the missing bug-report address; show its
  # output only when it failed.
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "xgettext failed:\n${err}")
  endif()
endfunction()

# Reports the entries of a PO file that msgattrib wrote (it writes no file
# when nothing matched); sets `result` to the number of entries.
function(grabix_report po what result)
  set(n 0)
  if(EXISTS ${po})
    file(READ ${po} content)
    string(REGEX MATCHALL "(^|\n)msgid " ids "${content}")
    list(LENGTH ids n)
    math(EXPR n "${n} - 1")  # the header entry
    string(FIND "${content}" "\n\n" headerEnd)
    string(SUBSTRING "${content}" ${headerEnd} -1 entries)
    if(n GREATER 0)
      message(SEND_ERROR "${n} text(s) ${what}:${entries}")
    endif()
  endif()
  set(${result} ${n} PARENT_SCOPE)
endfunction()

if(MODE STREQUAL "pot")
  grabix_extract(${OUTPUT})
  message(STATUS "wrote ${OUTPUT}")

elseif(MODE STREQUAL "check")
  find_program(MSGMERGE msgmerge REQUIRED)
  find_program(MSGATTRIB msgattrib REQUIRED)
  find_program(MSGFMT msgfmt REQUIRED)
  file(MAKE_DIRECTORY ${WORK_DIR})
  set(pot ${WORK_DIR}/sources.pot)
  grabix_extract(${pot})

  set(failed FALSE)

  execute_process(COMMAND ${MSGFMT} --check --check-accelerators=& -o /dev/null ${PO}
                  RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(SEND_ERROR "${PO}: msgfmt --check failed (see above)")
    set(failed TRUE)
  endif()

  # The catalog brought to exactly the texts of the sources: a text the
  # catalog lacks comes out untranslated. No fuzzy matching, so nothing is
  # guessed from a similar text.
  set(merged ${WORK_DIR}/merged.po)
  execute_process(COMMAND ${MSGMERGE} --quiet --no-fuzzy-matching -o ${merged} ${PO} ${pot}
                  RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "msgmerge failed")
  endif()

  foreach(kind untranslated only-fuzzy)
    set(out ${WORK_DIR}/${kind}.po)
    file(REMOVE ${out})
    execute_process(COMMAND ${MSGATTRIB} --${kind} --no-obsolete -o ${out} ${merged}
                    RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
      message(FATAL_ERROR "msgattrib failed")
    endif()
    grabix_report(${out} "of the sources are ${kind} in ${PO}" n)
    if(n GREATER 0)
      set(failed TRUE)
    endif()
  endforeach()

  # Fuzzy entries in the catalog itself are not used at run time either.
  set(out ${WORK_DIR}/catalog-fuzzy.po)
  file(REMOVE ${out})
  execute_process(COMMAND ${MSGATTRIB} --only-fuzzy --no-obsolete -o ${out} ${PO})
  grabix_report(${out} "are marked fuzzy in ${PO}" n)
  if(n GREATER 0)
    set(failed TRUE)
  endif()

  if(failed)
    message(FATAL_ERROR "the catalog ${PO} is incomplete")
  endif()
  file(READ ${pot} content)
  string(REGEX MATCHALL "(^|\n)msgid " ids "${content}")
  list(LENGTH ids n)
  math(EXPR n "${n} - 1")
  message(STATUS "${PO}: all ${n} texts of the sources are translated")

else()
  message(FATAL_ERROR "catalog.cmake: MODE must be pot or check")
endif()
