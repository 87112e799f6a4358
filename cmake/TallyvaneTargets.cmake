include(${CMAKE_CURRENT_LIST_DIR}/BuildSpeed.cmake)

# tallyvane_library(NAME PCH_GROUP DEPS...): a library built from every .cpp in its folder, with the
# precompiled headers of PCH_GROUP (cmake/BuildSpeed.cmake).
function(tallyvane_library name group)
  file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC "${PROJECT_SOURCE_DIR}")
  target_link_libraries(${name} PUBLIC ${ARGN})
  tallyvane_warnings(${name})
  tallyvane_precompiled_headers(${name} ${group})
endfunction()

# tallyvane_core_library(NAME DEPS...): a Qt-free library built from every .cpp in its folder.
function(tallyvane_core_library name)
  tallyvane_library(${name} core ${ARGN})
endfunction()

option(TALLYVANE_TEST_SHARDS
  "Register each test program as a few CTest tests that each run a share of its cases" OFF)

# Every case in a process of its own (the default) isolates cases best and names each in CTest's
# output, but starts the program about 2,000 times; CI runs each program as a few shards instead,
# which keeps the cores busy and saves most of the start-up time.
# A shard runs every sixth case; six keeps the slowest program's shards short against the whole
# run on eight cores, while a small program's empty shards cost only a start. A failure names the
# failed cases.
function(tallyvane_test_shards target library)
  set(shards 6)
  math(EXPR last "${shards} - 1")
  foreach(index RANGE ${last})
    add_test(NAME ${target}.shard${index} COMMAND ${target})
    set_tests_properties(${target}.shard${index} PROPERTIES LABELS ${library}
      ENVIRONMENT "GTEST_TOTAL_SHARDS=${shards};GTEST_SHARD_INDEX=${index};GTEST_BRIEF=1")
  endforeach()
endfunction()

# tallyvane_test_program(LIBRARY PCH_GROUP MAIN DEPS...): one GoogleTest program from tests/*.cpp
# with the given main library and precompiled headers, registered with CTest. Test data lives in
# tests/data; the program finds it through TALLYVANE_TEST_DATA.
function(tallyvane_test_program library group main)
  file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp")
  if(NOT sources)
    return()
  endif()
  set(target ${library}Tests)
  add_executable(${target} ${sources})
  target_link_libraries(${target} PRIVATE ${library} ${ARGN} GTest::gtest GTest::gmock ${main})
  target_compile_definitions(${target} PRIVATE
    TALLYVANE_TEST_DATA="${CMAKE_CURRENT_SOURCE_DIR}/tests/data")
  tallyvane_warnings(${target})
  tallyvane_precompiled_headers(${target} ${group})
  if(TALLYVANE_TEST_SHARDS)
    tallyvane_test_shards(${target} ${library})
  else()
    # Listing the cases runs the program as a step of the build: on a loaded machine one took
    # longer than a minute, which failed the whole build.
    gtest_discover_tests(${target} DISCOVERY_TIMEOUT 300 PROPERTIES LABELS ${library})
  endif()
endfunction()

# tallyvane_core_tests(LIBRARY DEPS...): the tests of a Qt-free library.
function(tallyvane_core_tests library)
  tallyvane_test_program(${library} core-tests GTest::gtest_main ${ARGN})
endfunction()

# tallyvane_qt_tests(LIBRARY DEPS...): the tests of a Qt library, run under a QCoreApplication
# made by Platform/Qt's QtTestMain.
function(tallyvane_qt_tests library)
  tallyvane_test_program(${library} qtcore-tests QtTestMain ${ARGN})
  if(TARGET ${library}Tests)
    set_target_properties(${library}Tests PROPERTIES AUTOMOC ON)
  endif()
endfunction()
