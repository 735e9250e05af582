# The sales benchmark posts real invoices (GRABAVTA) and enters lines on
# companies made by the data store.
target_include_directories(sales_bench PRIVATE ${CMAKE_SOURCE_DIR})
target_link_libraries(sales_bench PRIVATE orv_sales orv_datastore orv_ui)
target_sources(sales_bench PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/bench_books.cpp)
