# The statement tests run in the cheques tests' company (the accounts
# fixture, the cheques fixture and their test books), and the worker
# process of their multi-workstation tests.
set(orv_stm_acc_dir ${CMAKE_CURRENT_SOURCE_DIR}/accounts)
set(orv_stm_chq_dir ${CMAKE_CURRENT_SOURCE_DIR}/cheques)
set(orv_stm_worker_dir ${CMAKE_CURRENT_SOURCE_DIR}/statement/worker)
add_executable(statement_worker ${orv_stm_worker_dir}/statement_worker.cpp ${orv_stm_acc_dir}/worker/test_books.cpp)
target_include_directories(statement_worker PRIVATE ${orv_stm_acc_dir}/worker)
target_link_libraries(statement_worker PRIVATE orv_statement Threads::Threads)
if(TARGET statement_tests)
  target_sources(statement_tests PRIVATE ${orv_stm_acc_dir}/accounts_fixture.cpp ${orv_stm_acc_dir}/worker/test_books.cpp
                 ${orv_stm_chq_dir}/cheques_fixture.cpp)
  target_include_directories(statement_tests PRIVATE ${orv_stm_acc_dir} ${orv_stm_acc_dir}/worker ${orv_stm_chq_dir})
  target_link_libraries(statement_tests PRIVATE orv_cheques)
  add_dependencies(statement_tests statement_worker)
  target_compile_definitions(statement_tests PRIVATE ORV_STATEMENT_WORKER="$<TARGET_FILE:statement_worker>")
endif()
foreach(qt_test tst_statement_screens)
  if(TARGET ${qt_test})
    target_sources(${qt_test} PRIVATE ${orv_stm_acc_dir}/worker/test_books.cpp)
    target_include_directories(${qt_test} PRIVATE ${orv_stm_acc_dir}/worker ${CMAKE_CURRENT_SOURCE_DIR}/ui/qt)
  endif()
endforeach()

# The example script of docs/scripts printing the year to PDF through the real program.
if(TARGET orvanex)
  add_test(NAME orvanex_statement_pdf
           COMMAND ${CMAKE_COMMAND} -DORVANEX=$<TARGET_FILE:orvanex>
                   -DSCRIPT=${CMAKE_SOURCE_DIR}/docs/scripts/cuadro-resultados.prg
                   -DWORK=${CMAKE_CURRENT_BINARY_DIR}/statement_pdf_work -P ${CMAKE_CURRENT_SOURCE_DIR}/statement/books.cmake)
endif()
