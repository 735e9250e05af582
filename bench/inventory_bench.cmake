# The inventory benchmark runs the real recomputation, check, lookups,
# kardex and VAT update over a company made by the data store.
target_include_directories(inventory_bench PRIVATE ${CMAKE_SOURCE_DIR})
target_link_libraries(inventory_bench PRIVATE orv_inventory orv_datastore orv_ui)
