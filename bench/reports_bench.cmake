# The reports benchmark prints a real layout of the default library to PDF
# over a company made by the data store.
target_include_directories(reports_bench PRIVATE ${CMAKE_SOURCE_DIR})
target_link_libraries(reports_bench PRIVATE orv_reports orv_accounts orv_numbering orv_datastore orv_ui Threads::Threads)
