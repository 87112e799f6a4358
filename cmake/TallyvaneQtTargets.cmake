# tallyvane_qt_library(NAME DEPS...): a library of the application built like a core library, with
# moc run over the headers beside its sources.
function(tallyvane_qt_library name)
  tallyvane_core_library(${name} ${ARGN})
  set_target_properties(${name} PROPERTIES AUTOMOC ON)
endfunction()

# tallyvane_qt_tests(LIBRARY DEPS...): the library's GoogleTest program, whose main makes a
# QApplication on the offscreen platform, so widgets render without a display.
function(tallyvane_qt_tests library)
  set(tallyvane_test_main TallyvaneTestSupport)
  tallyvane_core_tests(${library} ${ARGN})
  if(TARGET ${library}Tests)
    set_target_properties(${library}Tests PROPERTIES AUTOMOC ON)
  endif()
endfunction()
