# Runs the radio bitmap generator twice into fresh folders and requires the
# same bytes both times, and the same as the build's own copies.
# -DWINE_RUN= -DGENERATOR= -DWORK= -DBUILT=
foreach(run a b)
  file(REMOVE_RECURSE ${WORK}/${run})
  file(MAKE_DIRECTORY ${WORK}/${run})
  execute_process(COMMAND ${WINE_RUN} ${GENERATOR} ${WORK}/${run} RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "generator failed (${rc}) in run ${run}")
  endif()
endforeach()
foreach(f freq1_face.bmp freq2_face.bmp radio_indicator.bmp)
  foreach(other ${WORK}/b/${f} ${BUILT}/${f})
    execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${WORK}/a/${f} ${other}
                    RESULT_VARIABLE differ)
    if(NOT differ EQUAL 0)
      message(FATAL_ERROR "${f} differs between runs: ${WORK}/a/${f} ${other}")
    endif()
  endforeach()
endforeach()
message(STATUS "radio bitmaps identical over two runs")
