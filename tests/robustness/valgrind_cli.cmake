# Runs zembrat-report under Valgrind memcheck over the bundled real logs with
# every report, a paged history, a two-item history, a tracking and filter
# edits; fails on any memory error or definite or indirect leak, on any exit
# status but 0, and when a log's bytes or time changed. The logs are copied into WORK first, because the program
# writes the filter file beside the log. The user agent reports read a small
# pattern file and the countries by address small range files of the
# fixtures: compiling every installed pattern or reading the installed
# ranges takes a minute under memcheck and runs the same code.
#   cmake -DVALGRIND=... -DPROGRAM=... -DEXAMPLES=... -DFIXTURES=... -DWORK=... -P valgrind_cli.cmake
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
file(COPY ${EXAMPLES}/elastic_apache_logs.log ${EXAMPLES}/basjes_hackers-access.log DESTINATION ${WORK})
set(elastic ${WORK}/elastic_apache_logs.log)
set(hackers ${WORK}/basjes_hackers-access.log)
# The logs are only read: their bytes and times stay as they were.
foreach(log elastic hackers)
  file(SHA256 ${${log}} ${log}_hash)
  file(TIMESTAMP ${${log}} ${log}_time "%s" UTC)
endforeach()

set(memcheck ${VALGRIND} --tool=memcheck --error-exitcode=99 --leak-check=full
    --suppressions=${CMAKE_CURRENT_LIST_DIR}/re2.supp
    --show-leak-kinds=definite,indirect --errors-for-leak-kinds=definite,indirect --track-origins=yes)

# name|arguments separated by "^"
set(runs
  "all-reports|${elastic}^--all^--geoip-dir^${FIXTURES}/geoip"
  "all-reports-bytes-by-name|${hackers}^--all^--count^bytes^--sort^name^--filter^off^--geoip-dir^${FIXTURES}/geoip"
  "history-all-pages|${elastic}^--history^unknowns:66.249.73.135^--length^200^--all-pages"
  "history-of-two-items|${elastic}^--history^unknowns:66.249.73.135^--subset^files:/blog/tags/ipv6"
  "tracking|${elastic}^--tracking^files:/favicon.ico^--count^bytes"
  "filter-edits|${elastic}^--add-filter^unknowns:46.105.14.53^--add-filter^files:/favicon.ico^--remove-filter^files:/favicon.ico^--report^filter"
)
foreach(entry IN LISTS runs)
  string(FIND "${entry}" "|" bar)
  string(SUBSTRING "${entry}" 0 ${bar} name)
  math(EXPR from "${bar} + 1")
  string(SUBSTRING "${entry}" ${from} -1 arguments)
  string(REPLACE "^" ";" arguments "${arguments}")
  execute_process(COMMAND ${CMAKE_COMMAND} -E env ZEMBRAT_AGENT_PATTERNS=${FIXTURES}/agents/regexes.yaml
                          ${memcheck} ${PROGRAM} ${arguments}
    OUTPUT_FILE ${WORK}/${name}.out ERROR_VARIABLE errors RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${name}: exit status ${status}\n${errors}")
  endif()
  file(SIZE ${WORK}/${name}.out size)
  if(size EQUAL 0)
    message(FATAL_ERROR "${name}: no output")
  endif()
  message(STATUS "${name}: clean, ${size} bytes of output")
endforeach()
foreach(log elastic hackers)
  file(SHA256 ${${log}} hash)
  file(TIMESTAMP ${${log}} time "%s" UTC)
  if(NOT hash STREQUAL ${log}_hash OR NOT time STREQUAL ${log}_time)
    message(FATAL_ERROR "the log ${${log}} was written")
  endif()
endforeach()
