# The stock's headless commands end to end on a new installation:
# "orvanex --check" on a company folder verifies the stock against the
# transactions (exit 0 when they agree, 1 with each difference when a row
# was changed behind the postings' back), and "orvanex --recalc-stock"
# rebuilds it so that the check passes again.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/EMP00001)

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(rc ${rc} PARENT_SCOPE)
  set(out "${out}" PARENT_SCOPE)
  set(err "${err}" PARENT_SCOPE)
endfunction()

run(${ORVANEX} --maintain ${WORK} EMP00001)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "--maintain: exit code ${rc}\n${out}\n${err}")
endif()
run(${WORKER} product ${WORK} TERMINAL.001 P1)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "product: exit code ${rc}\n${out}\n${err}")
endif()
run(${WORKER} post ${WORK} TERMINAL.001 P1 4 2 10.00)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "post: exit code ${rc}\n${out}\n${err}")
endif()

run(${ORVANEX} --check ${WORK}/EMP00001)
if(NOT rc EQUAL 0 OR NOT out MATCHES "Existencias verificadas en EMP00001: 1 productos, 4 transacciones")
  message(FATAL_ERROR "--check of sound books: exit code ${rc}\n${out}\n${err}")
endif()

run(${WORKER} damage ${WORK} TERMINAL.001 P1)
run(${ORVANEX} --check ${WORK}/EMP00001)
if(NOT rc EQUAL 1 OR NOT out MATCHES "ERROR en existencias de [A-Za-z0-9_.-]+: Producto P1: QACENTRA en OrvAcInv 5.00, según sus transacciones 4.00")
  message(FATAL_ERROR "--check of a damaged row: exit code ${rc}\n${out}\n${err}")
endif()

run(${ORVANEX} --recalc-stock ${WORK} EMP00001)
if(NOT rc EQUAL 0 OR NOT out MATCHES "Recálculo de existencias terminado")
  message(FATAL_ERROR "--recalc-stock: exit code ${rc}\n${out}\n${err}")
endif()
run(${ORVANEX} --check ${WORK}/EMP00001)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "--check after --recalc-stock: exit code ${rc}\n${out}\n${err}")
endif()

run(${ORVANEX} --recalc-stock ${WORK} ../EMP00001)
if(NOT rc EQUAL 2)
  message(FATAL_ERROR "--recalc-stock ../EMP00001: exit code ${rc}, expected 2\n${out}\n${err}")
endif()
file(REMOVE_RECURSE ${WORK})
