# The backup tests' real processes: workstations posting receipts while a
# backup runs (the accounts tests' worker and company), and the headless
# commands of the real program.
if(TARGET backup_tests)
  set(orv_bk_acc_dir ${CMAKE_CURRENT_SOURCE_DIR}/accounts)
  target_sources(backup_tests PRIVATE ${orv_bk_acc_dir}/accounts_fixture.cpp ${orv_bk_acc_dir}/worker/test_books.cpp)
  target_include_directories(backup_tests PRIVATE ${orv_bk_acc_dir} ${orv_bk_acc_dir}/worker)
  target_link_libraries(backup_tests PRIVATE orv_accounts)
  add_dependencies(backup_tests accounts_worker orvanex)
  target_compile_definitions(backup_tests PRIVATE ORV_ACCOUNTS_WORKER="$<TARGET_FILE:accounts_worker>"
                                                  ORVANEX="$<TARGET_FILE:orvanex>")
endif()
