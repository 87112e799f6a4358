# tallyvane_qt_library(NAME DEPS...): a library of the application built like a core library, with
# moc run over the headers beside its sources.
function(tallyvane_qt_library name)
  tallyvane_library(${name} widgets ${ARGN})
  set_target_properties(${name} PROPERTIES AUTOMOC ON)
endfunction()

# tallyvane_widget_tests(LIBRARY DEPS...): the library's GoogleTest program, whose main makes a
# QApplication on the offscreen platform, so widgets render without a display.
function(tallyvane_widget_tests library)
  tallyvane_test_program(${library} widgets-tests TallyvaneTestSupport ${ARGN})
endfunction()
