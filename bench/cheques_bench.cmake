# The cheques benchmark builds the register list and the chronology and
# posts a deposit over a company made by the data store.
target_include_directories(cheques_bench PRIVATE ${CMAKE_SOURCE_DIR})
target_link_libraries(cheques_bench PRIVATE orv_cheques orv_accounts orv_datastore orv_ui)
