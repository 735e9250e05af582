# The table benchmark measures against SQLite in the same run.
find_package(SQLite3 REQUIRED)
target_link_libraries(tables_bench PRIVATE SQLite::SQLite3)
