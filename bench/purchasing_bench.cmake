# The purchasing benchmark posts real purchase invoices (GRABACMP) on
# companies made by the data store.
target_include_directories(purchasing_bench PRIVATE ${CMAKE_SOURCE_DIR})
target_link_libraries(purchasing_bench PRIVATE orv_purchasing orv_datastore orv_ui)
target_sources(purchasing_bench PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/bench_books.cpp)
