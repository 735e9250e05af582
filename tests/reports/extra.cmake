# The headless script command end to end: the real executable runs a small
# script; standard output and the exit code are checked.
if(TARGET orvanex)
  add_test(NAME orvanex_run_script
           COMMAND ${CMAKE_COMMAND} -DORVANEX=$<TARGET_FILE:orvanex>
                   -DSCRIPT_DIR=${CMAKE_CURRENT_SOURCE_DIR}/reports/run_script
                   -P ${CMAKE_CURRENT_SOURCE_DIR}/reports/run_script/check.cmake)
endif()
