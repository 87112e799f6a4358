# tallyvane_core_library(NAME DEPS...): a Qt-free library built from every .cpp in its folder.
function(tallyvane_core_library name)
  file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC "${PROJECT_SOURCE_DIR}")
  target_link_libraries(${name} PUBLIC ${ARGN})
  tallyvane_warnings(${name})
endfunction()

# tallyvane_core_tests(LIBRARY DEPS...): one GoogleTest program from tests/*.cpp, registered with CTest.
# Test data lives in tests/data; the program finds it through TALLYVANE_TEST_DATA. A caller may set
# tallyvane_test_main to a library with its own main (the Qt tests make a QApplication first).
function(tallyvane_core_tests library)
  file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp")
  if(NOT sources)
    return()
  endif()
  set(target ${library}Tests)
  if(NOT tallyvane_test_main)
    set(tallyvane_test_main GTest::gtest_main)
  endif()
  add_executable(${target} ${sources})
  target_link_libraries(${target} PRIVATE ${library} ${ARGN} GTest::gtest GTest::gmock ${tallyvane_test_main})
  target_compile_definitions(${target} PRIVATE
    TALLYVANE_TEST_DATA="${CMAKE_CURRENT_SOURCE_DIR}/tests/data")
  tallyvane_warnings(${target})
  gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60 PROPERTIES LABELS ${library})
endfunction()
