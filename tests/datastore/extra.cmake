# The worker process of the data store's multi-process tests, and the sample
# accounts code it shares with the test executable.
set(orv_ds_worker_dir ${CMAKE_CURRENT_SOURCE_DIR}/datastore/worker)
add_executable(datastore_worker ${orv_ds_worker_dir}/worker_main.cpp ${orv_ds_worker_dir}/sample_accounts.cpp)
target_include_directories(datastore_worker PRIVATE ${orv_ds_worker_dir})
target_link_libraries(datastore_worker PRIVATE orv_datastore Threads::Threads)
if(TARGET datastore_tests)
  target_sources(datastore_tests PRIVATE ${orv_ds_worker_dir}/sample_accounts.cpp)
  target_include_directories(datastore_tests PRIVATE ${orv_ds_worker_dir})
  add_dependencies(datastore_tests datastore_worker)
  target_compile_definitions(datastore_tests PRIVATE ORV_DATASTORE_WORKER="$<TARGET_FILE:datastore_worker>")
endif()

# The headless maintenance command of the real executable.
if(TARGET orvanex)
  add_test(NAME orvanex_maintain
           COMMAND ${CMAKE_COMMAND} -DORVANEX=$<TARGET_FILE:orvanex>
                   -DWORK=${CMAKE_CURRENT_BINARY_DIR}/maintain_command_work
                   -P ${CMAKE_CURRENT_SOURCE_DIR}/datastore/maintain_command/check.cmake)
endif()
