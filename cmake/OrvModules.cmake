# Helpers that keep every module's CMakeLists.txt a few lines long.
#
#   orv_library(<target> DIR <dir> [QT] [DEPS ...])
#       A static library from <dir>/*.cpp (an INTERFACE library while the
#       folder holds no sources yet). QT turns on moc and links Qt Widgets.
#   orv_subsystem(<name> [LOGIC_DEPS ...] [SCREEN_DEPS ...])
#       orv_<name> from <name>/logic (no Qt Widgets) and
#       orv_<name>_screens from <name>/screens (Qt Widgets).
#   orv_gtest(<target> DIR <dir> [DEPS ...])
#       One GoogleTest executable from <dir>/*.cpp, tests discovered by ctest.
#   orv_qttest(DIR <dir> [DEPS ...])
#       One Qt Test executable per tst_*.cpp, run offscreen.

function(orv_library target)
  cmake_parse_arguments(A "QT" "DIR" "DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${A_DIR}/*.cpp)
  file(GLOB hdrs CONFIGURE_DEPENDS ${A_DIR}/*.h)
  if(srcs)
    add_library(${target} STATIC ${srcs} ${hdrs})
    target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR})
    target_link_libraries(${target} PUBLIC ${A_DEPS})
    if(A_QT)
      set_target_properties(${target} PROPERTIES AUTOMOC ON)
      target_link_libraries(${target} PUBLIC Qt6::Widgets Qt6::PrintSupport)
    endif()
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${CMAKE_SOURCE_DIR})
    target_link_libraries(${target} INTERFACE ${A_DEPS})
  endif()
endfunction()

function(orv_subsystem name)
  cmake_parse_arguments(A "" "" "LOGIC_DEPS;SCREEN_DEPS" ${ARGN})
  orv_library(orv_${name} DIR ${CMAKE_CURRENT_SOURCE_DIR}/logic DEPS ${A_LOGIC_DEPS})
  if(ORV_BUILD_GUI)
    orv_library(orv_${name}_screens QT DIR ${CMAKE_CURRENT_SOURCE_DIR}/screens
                DEPS orv_${name} orv_ui_qt ${A_SCREEN_DEPS})
  endif()
endfunction()

function(orv_gtest target)
  cmake_parse_arguments(A "" "DIR" "DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${A_DIR}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  add_executable(${target} ${srcs})
  target_link_libraries(${target} PRIVATE ${A_DEPS} GTest::gtest GTest::gtest_main Threads::Threads)
  target_compile_definitions(${target} PRIVATE
      ORV_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
      ORV_FIXTURES_DIR="${CMAKE_SOURCE_DIR}/../shared/fixtures"
      ORV_BINARY_DIR="${CMAKE_BINARY_DIR}")
  gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                       PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()

function(orv_qttest)
  cmake_parse_arguments(A "" "DIR" "DEPS" ${ARGN})
  if(NOT ORV_BUILD_GUI)
    return()
  endif()
  file(GLOB srcs CONFIGURE_DEPENDS ${A_DIR}/tst_*.cpp)
  foreach(src ${srcs})
    get_filename_component(base ${src} NAME_WE)
    add_executable(${base} ${src})
    set_target_properties(${base} PROPERTIES AUTOMOC ON)
    target_link_libraries(${base} PRIVATE ${A_DEPS} Qt6::Test Qt6::Widgets)
    target_compile_definitions(${base} PRIVATE
        ORV_SOURCE_DIR="${CMAKE_SOURCE_DIR}" ORV_BINARY_DIR="${CMAKE_BINARY_DIR}")
    add_test(NAME ${base} COMMAND ${base})
    set_tests_properties(${base} PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
  endforeach()
endfunction()
