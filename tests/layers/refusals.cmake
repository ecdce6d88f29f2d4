# SPDX-License-Identifier: GPL-3.0-or-later
# What the tests of the layers' checks share: a check run over a fixture
# that breaks its rule, and the lines its refusal must name.

# expect_refused(WHY): after a check run by
#   execute_process(... RESULT_VARIABLE status ERROR_VARIABLE report
#     OUTPUT_VARIABLE report_out)
# report holds all it said, its white space folded to single spaces; a
# check that passed stops the test with WHY.
macro(expect_refused why)
  string(APPEND report "${report_out}")
  string(REGEX REPLACE "[ \t\r\n]+" " " report "${report}")
  if(status EQUAL 0)
    message(FATAL_ERROR "${why}:\n${report}")
  endif()
endmacro()

# expect_named(REPORT LINES...): each line stands in the report.
function(expect_named report)
  foreach(line IN LISTS ARGN)
    string(FIND "${report}" "${line}" found)
    if(found EQUAL -1)
      message(FATAL_ERROR "The check missed \"${line}\":\n${report}")
    endif()
  endforeach()
endfunction()
