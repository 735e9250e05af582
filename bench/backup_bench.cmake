# The backup benchmark runs the real backup and restore over a company made
# by the data store.
target_include_directories(backup_bench PRIVATE ${CMAKE_SOURCE_DIR})
target_link_libraries(backup_bench PRIVATE orv_backup orv_companies orv_datastore orv_ui)
