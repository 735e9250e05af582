# The worker process of the multi-process table tests.
add_executable(tables_worker ${CMAKE_CURRENT_SOURCE_DIR}/tables/worker/tables_worker.cpp)
target_include_directories(tables_worker PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tables/worker)
target_link_libraries(tables_worker PRIVATE orv_tables orv_expr Threads::Threads)
if(TARGET tables_tests)
  add_dependencies(tables_tests tables_worker)
  target_include_directories(tables_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tables/worker)
  target_compile_definitions(tables_tests PRIVATE ORV_TABLES_WORKER="$<TARGET_FILE:tables_worker>")
endif()
