# Build time: the heavy, stable headers (the standard library, nlohmann-json, fmt, Qt, GoogleTest) are
# precompiled once per group of targets, and each library and test program compiles its sources in
# unity batches. Both are plain speed-ups: every source still includes what it uses, and the
# precompiled headers hold only third-party and standard includes (no macros or using of ours).
option(TALLYVANE_PCH "Precompile the common third-party headers" ON)
option(TALLYVANE_UNITY_BUILD "Compile each library and test program in batches of sources" ON)

if(TALLYVANE_UNITY_BUILD)
  # Small batches: the two-core CI machine gains most from fewer parses, the eight-core one needs
  # enough batches to keep every core busy.
  set(CMAKE_UNITY_BUILD ON)
  set(CMAKE_UNITY_BUILD_BATCH_SIZE 8)
  # A batch includes its sources like headers, and GCC then takes a test fixture in a file's
  # anonymous namespace, the base of the tests outside it, for a header's mistake.
  add_compile_options($<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
endif()

# moc reads only sources, so it need not wait until the libraries a target links are built.
set(CMAKE_AUTOGEN_ORIGIN_DEPENDS OFF)

set(tallyvane_pch_standard
  <algorithm> <array> <chrono> <cmath> <cstddef> <cstdint> <filesystem> <functional> <map>
  <memory> <mutex> <optional> <set> <stop_token> <string> <string_view> <thread> <utility> <vector>)
set(tallyvane_pch_core ${tallyvane_pch_standard} <nlohmann/json.hpp> <fmt/format.h>)
set(tallyvane_pch_qtcore <QByteArray> <QCoreApplication> <QObject> <QString> <QTimer>)
set(tallyvane_pch_widgets ${tallyvane_pch_qtcore}
  <QApplication> <QColor> <QHBoxLayout> <QImage> <QLabel> <QPainter> <QPainterPath> <QPalette>
  <QPushButton> <QToolButton> <QVBoxLayout> <QWidget>)

# The groups. A precompiled header can be reused only by targets whose compiler flags match it:
# the same -fPIC setting and no macro that the group's target defines and the user does not. So
# each group's target links only what every member links too (fmt, json, date and threads for
# their defines; Qt for its defines and -fPIC; GoogleTest for GTEST_HAS_PTHREAD).
#   core        Qt-free libraries, fuzz targets, benchmarks of the cores
#   core-tests  their GoogleTest programs
#   qtcore      QtCore libraries (PlatformQt, the central model)
#   qtcore-tests, widgets, widgets-tests  likewise
function(tallyvane_pch_group_target group out)
  set(target TallyvanePch-${group})
  set(${out} ${target} PARENT_SCOPE)
  if(TARGET ${target})
    return()
  endif()
  set(source "${PROJECT_BINARY_DIR}/pch/${group}.cpp")
  file(CONFIGURE OUTPUT "${source}" CONTENT "// The precompiled headers of the ${group} group.\n")
  add_library(${target} OBJECT "${source}")
  set_target_properties(${target} PROPERTIES UNITY_BUILD OFF)
  target_link_libraries(${target} PRIVATE nlohmann_json::nlohmann_json fmt::fmt date::date-tz Threads::Threads)
  # Every member compiles with -pthread (RE2's flags, through MeterCore), which defines _REENTRANT.
  target_compile_options(${target} PRIVATE -pthread)
  set(headers ${tallyvane_pch_core})
  if(group MATCHES "^qtcore")
    target_link_libraries(${target} PRIVATE Qt6::Core)
    list(APPEND headers ${tallyvane_pch_qtcore})
  elseif(group MATCHES "^widgets")
    target_link_libraries(${target} PRIVATE Qt6::Widgets)
    list(APPEND headers ${tallyvane_pch_widgets})
  endif()
  if(group MATCHES "-tests$")
    target_link_libraries(${target} PRIVATE GTest::gtest)
    list(APPEND headers <gtest/gtest.h>)
  endif()
  # clang stores header times in a precompiled header unless told not to, which defeats ccache.
  target_compile_options(${target} PRIVATE $<$<CXX_COMPILER_ID:Clang>:SHELL:-Xclang -fno-pch-timestamp>)
  target_precompile_headers(${target} PRIVATE ${headers})
  tallyvane_warnings(${target})
endfunction()

# tallyvane_precompiled_headers(TARGET GROUP): TARGET reuses GROUP's precompiled headers.
function(tallyvane_precompiled_headers target group)
  if(NOT TALLYVANE_PCH)
    return()
  endif()
  tallyvane_pch_group_target(${group} pch)
  target_precompile_headers(${target} REUSE_FROM ${pch})
endfunction()
