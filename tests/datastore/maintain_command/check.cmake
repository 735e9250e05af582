# "orvanex --maintain" end to end on a new installation: the company's
# tables are created, packed and indexed, and the integrity check then finds
# them sound; a company name that leaves the installation is refused.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/EMP00001)

execute_process(COMMAND ${ORVANEX} --maintain ${WORK} EMP00001
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0 OR NOT out MATCHES "Mantenimiento terminado")
  message(FATAL_ERROR "--maintain: exit code ${rc}\n${out}\n${err}")
endif()
foreach(f OrvClnt.dbf OrvClntx.cdx OrvTrCob.dbf OrvNuDoc.dbf)
  if(NOT EXISTS ${WORK}/EMP00001/${f})
    message(FATAL_ERROR "--maintain did not create ${f}:\n${out}")
  endif()
endforeach()

execute_process(COMMAND ${ORVANEX} --check ${WORK}/EMP00001
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "--check after --maintain: exit code ${rc}\n${out}\n${err}")
endif()

foreach(bad ".." "../EMP00001" "NOEXISTE")
  execute_process(COMMAND ${ORVANEX} --maintain ${WORK} ${bad}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 2)
    message(FATAL_ERROR "--maintain ${bad}: exit code ${rc}, expected 2\n${out}\n${err}")
  endif()
endforeach()
file(REMOVE_RECURSE ${WORK})
