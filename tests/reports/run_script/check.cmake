# Runs "orvanex --run" on two scripts: one that succeeds, one with a failing
# line (exit code 1, the line number on standard error, the other lines run).
function(run_case script expected_rc expected_out expected_err)
  execute_process(COMMAND ${ORVANEX} --run ${SCRIPT_DIR}/${script}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL ${expected_rc})
    message(FATAL_ERROR "${script}: exit code ${rc}, expected ${expected_rc}\n${out}\n${err}")
  endif()
  if(NOT out STREQUAL expected_out)
    message(FATAL_ERROR "${script}: output was\n[${out}]\nexpected\n[${expected_out}]")
  endif()
  if(NOT err MATCHES "${expected_err}")
    message(FATAL_ERROR "${script}: standard error was\n[${err}]")
  endif()
endfunction()

set(words "DOCE CON 50/100")
string(LENGTH "${words}" n)
math(EXPR pad "160 - ${n}")
string(REPEAT " " ${pad} blanks)
run_case(ok.prg 0 "4\nFebrero 3\n" "^$")
run_case(ok_with_error.prg 1 "Informe de prueba\n${words}${blanks}\n29-02-2024\n    1,234.50\n"
         "línea 6: Variable no existe: NOEXISTE")
run_case(missing.prg 2 "" "no existe")

# A print job headless: the page goes to a PDF file in the folder given.
set(pdf_dir ${CMAKE_CURRENT_BINARY_DIR}/run_script_pdf)
file(REMOVE_RECURSE ${pdf_dir})
execute_process(COMMAND ${ORVANEX} --run ${SCRIPT_DIR}/pdf.prg --pdf ${pdf_dir}
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
file(GLOB pdfs ${pdf_dir}/*.pdf)
list(LENGTH pdfs n)
if(NOT rc EQUAL 0 OR NOT n EQUAL 1)
  message(FATAL_ERROR "pdf.prg: exit code ${rc}, ${n} PDF files\n${out}\n${err}")
endif()
file(READ ${pdfs} head LIMIT 5)
if(NOT head MATCHES "^%PDF-")
  message(FATAL_ERROR "pdf.prg: not a PDF file: ${pdfs}")
endif()
file(REMOVE_RECURSE ${pdf_dir})
