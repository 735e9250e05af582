# The accounts benchmark runs the real recalculation and posting over a
# company made by the data store.
target_include_directories(accounts_bench PRIVATE ${CMAKE_SOURCE_DIR})
target_link_libraries(accounts_bench PRIVATE orv_accounts orv_numbering orv_datastore orv_ui)
