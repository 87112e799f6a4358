# Every target of the project builds with the same strict warnings, as errors.
function(tallyvane_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Werror)
endfunction()

# GCC 12 at -O3 reports overflows and overlapping copies inside libstdc++'s own string code (GCC
# bugs 105329 and 106199, fixed in GCC 13): false alarms on correct code. A release build
# optimises at -O2, as RelWithDebInfo does.
string(REPLACE "-O3" "-O2" CMAKE_CXX_FLAGS_RELEASE "${CMAKE_CXX_FLAGS_RELEASE}")
# The widget libraries stay at -O2 too: -Os saved 1.3 MB at rest but slowed redraws up to 41 %.
