# The worker process of the inventory's multi-workstation tests (another
# workstation posting stock movements, or one that dies part way). The
# test company is made as the accounts tests make theirs.
set(orv_inv_worker_dir ${CMAKE_CURRENT_SOURCE_DIR}/inventory/worker)
set(orv_inv_books ${CMAKE_CURRENT_SOURCE_DIR}/accounts/worker)
add_executable(inventory_worker ${orv_inv_worker_dir}/inventory_worker.cpp ${orv_inv_books}/test_books.cpp)
target_include_directories(inventory_worker PRIVATE ${orv_inv_books})
target_link_libraries(inventory_worker PRIVATE orv_inventory Threads::Threads)
if(TARGET inventory_tests)
  target_sources(inventory_tests PRIVATE ${orv_inv_books}/test_books.cpp)
  target_include_directories(inventory_tests PRIVATE ${orv_inv_books})
  add_dependencies(inventory_tests inventory_worker)
  target_compile_definitions(inventory_tests PRIVATE ORV_INVENTORY_WORKER="$<TARGET_FILE:inventory_worker>")
endif()
foreach(qt_test tst_inventory_screens)
  if(TARGET ${qt_test})
    target_sources(${qt_test} PRIVATE ${orv_inv_books}/test_books.cpp)
    target_include_directories(${qt_test} PRIVATE ${orv_inv_books} ${CMAKE_CURRENT_SOURCE_DIR}/ui/qt)
  endif()
endforeach()

# The stock's headless commands of the real executable.
if(TARGET orvanex)
  add_test(NAME orvanex_stock_commands
           COMMAND ${CMAKE_COMMAND} -DORVANEX=$<TARGET_FILE:orvanex> -DWORKER=$<TARGET_FILE:inventory_worker>
                   -DWORK=${CMAKE_CURRENT_BINARY_DIR}/stock_commands_work
                   -P ${CMAKE_CURRENT_SOURCE_DIR}/inventory/stock_commands/check.cmake)
endif()
