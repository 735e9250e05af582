# The statement benchmark regenerates the real rows over a company made by
# the data store.
target_include_directories(statement_bench PRIVATE ${CMAKE_SOURCE_DIR})
target_link_libraries(statement_bench PRIVATE orv_statement orv_datastore orv_ui)
