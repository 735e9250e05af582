# The point-of-sale benchmark rings up and posts real counter sales
# (PosSale, GRABAVTAPOS) on companies made by the data store.
target_include_directories(pos_bench PRIVATE ${CMAKE_SOURCE_DIR})
target_link_libraries(pos_bench PRIVATE orv_sales orv_datastore orv_ui)
target_sources(pos_bench PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/bench_books.cpp)
