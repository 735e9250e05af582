# The worker process of the accounts' multi-workstation tests (another
# workstation posting receipts, or one that dies part way), and the test
# company it shares with the test executable.
set(orv_acc_worker_dir ${CMAKE_CURRENT_SOURCE_DIR}/accounts/worker)
add_executable(accounts_worker ${orv_acc_worker_dir}/accounts_worker.cpp ${orv_acc_worker_dir}/test_books.cpp)
target_include_directories(accounts_worker PRIVATE ${orv_acc_worker_dir})
target_link_libraries(accounts_worker PRIVATE orv_accounts Threads::Threads)
if(TARGET accounts_tests)
  target_sources(accounts_tests PRIVATE ${orv_acc_worker_dir}/test_books.cpp)
  target_include_directories(accounts_tests PRIVATE ${orv_acc_worker_dir})
  add_dependencies(accounts_tests accounts_worker)
  target_compile_definitions(accounts_tests PRIVATE ORV_ACCOUNTS_WORKER="$<TARGET_FILE:accounts_worker>")
endif()
# The Qt screens' tests build their company the same way.
foreach(qt_test tst_accounts_screens)
  if(TARGET ${qt_test})
    target_sources(${qt_test} PRIVATE ${orv_acc_worker_dir}/test_books.cpp)
    target_include_directories(${qt_test} PRIVATE ${orv_acc_worker_dir} ${CMAKE_CURRENT_SOURCE_DIR}/ui/qt)
  endif()
endforeach()
