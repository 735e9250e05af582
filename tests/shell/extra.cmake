# The real program ending on SIGTERM while a dialog is open.
if(TARGET orvanex AND ORV_BUILD_GUI)
  add_test(NAME orvanex_terminate
           COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/shell/terminate/check.sh $<TARGET_FILE:orvanex>
                   ${CMAKE_CURRENT_BINARY_DIR}/terminate_work)
endif()
