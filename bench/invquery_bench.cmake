# The invoice query benchmark opens queries and corrects invoices on
# companies made by the data store.
target_include_directories(invquery_bench PRIVATE ${CMAKE_SOURCE_DIR})
target_link_libraries(invquery_bench PRIVATE orv_sales orv_datastore orv_ui)
target_sources(invquery_bench PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/bench_books.cpp)
