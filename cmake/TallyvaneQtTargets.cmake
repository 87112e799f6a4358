# tallyvane_qt_library(NAME DEPS...): a widget library of the application built like a core
# library, with moc run over the headers beside its sources.
function(tallyvane_qt_library name)
  tallyvane_library(${name} widgets ${ARGN})
  set_target_properties(${name} PROPERTIES AUTOMOC ON)
endfunction()

# tallyvane_qtcore_library(NAME DEPS...): the same for a library that needs only QtCore, which
# cannot take the widget group's precompiled headers.
function(tallyvane_qtcore_library name)
  tallyvane_library(${name} qtcore ${ARGN})
  set_target_properties(${name} PROPERTIES AUTOMOC ON)
endfunction()

# tallyvane_widget_tests(LIBRARY DEPS...): the library's GoogleTest program, whose main makes a
# QApplication on the offscreen platform, so widgets render without a display.
function(tallyvane_widget_tests library)
  tallyvane_test_program(${library} widgets-tests TallyvaneTestSupport ${ARGN})
endfunction()
