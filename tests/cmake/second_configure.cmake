# A second configure of an unchanged tree rewrites none of the files it
# generated for the build to read, so that the build after it has nothing
# to do. Run with -DSOURCE=<tree> -DWORK=<scratch folder> -DGENERATOR=<name>
# -DCXX=<compiler> -DC=<compiler> -DNINJA=<ninja>; the generator is Ninja.
file(REMOVE_RECURSE ${WORK})
set(configure ${CMAKE_COMMAND} -S ${SOURCE} -B ${WORK} -G ${GENERATOR}
    -DCMAKE_CXX_COMPILER=${CXX} -DCMAKE_C_COMPILER=${C} -DVENNAR_BENCHMARKS=OFF)
execute_process(COMMAND ${configure} RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "the first configure failed")
endif()
# The marker is newer than every file of the first configure, even on a
# file system that keeps whole seconds.
execute_process(COMMAND ${CMAKE_COMMAND} -E sleep 1.1)
set(marker ${WORK}/second_configure.marker)
file(TOUCH ${marker})
execute_process(COMMAND ${CMAKE_COMMAND} -E sleep 1.1)
execute_process(COMMAND ${configure} RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "the second configure failed")
endif()

# Nothing is built yet: the inputs of the build that exist in the scratch
# folder are the files the configure made.
execute_process(COMMAND ${NINJA} -C ${WORK} -t inputs all OUTPUT_VARIABLE inputs RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "ninja could not list the build's inputs")
endif()
string(REPLACE "\n" ";" inputs "${inputs}")
set(checked 0)
set(rewritten)
foreach(input ${inputs})
  if(NOT IS_ABSOLUTE ${input})
    set(input ${WORK}/${input})
  endif()
  string(FIND ${input} ${WORK}/ at)
  if(NOT at EQUAL 0 OR NOT EXISTS ${input} OR IS_DIRECTORY ${input})
    continue()
  endif()
  math(EXPR checked "${checked} + 1")
  if(${input} IS_NEWER_THAN ${marker})
    list(APPEND rewritten ${input})
  endif()
endforeach()
if(checked EQUAL 0)
  message(FATAL_ERROR "no generated input found")
endif()
if(rewritten)
  string(REPLACE ";" "\n  " rewritten "${rewritten}")
  message(FATAL_ERROR "a second configure rewrote:\n  ${rewritten}")
endif()
message(STATUS "${checked} generated inputs left alone")
file(REMOVE_RECURSE ${WORK})
