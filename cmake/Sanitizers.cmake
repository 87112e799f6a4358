if(TALLYVANE_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
  # A Debug build under the sanitizers is what CI runs every test in: -Og -g1 compiles faster than
  # -O0 -g, halves the objects (and so the links) and runs the tests faster, while the reports
  # keep their file and line numbers. At -Og GCC finds "maybe uninitialized" paths that full
  # optimisation proves impossible; the release build keeps that warning.
  add_compile_options($<$<CONFIG:Debug>:-Og> $<$<CONFIG:Debug>:-g1>
    $<$<AND:$<CONFIG:Debug>,$<CXX_COMPILER_ID:GNU>>:-Wno-maybe-uninitialized>)
endif()

# The fuzz build (clang only, scripts/fuzz.sh): every library and target carries libFuzzer's
# coverage instrumentation, so the fuzzer sees inside the parsers and not only the target files,
# and undefined behaviour stops the run like a crash instead of passing as a log line.
option(TALLYVANE_LIBFUZZER "Build for libFuzzer (clang only); fuzz targets link the fuzzer" OFF)
if(TALLYVANE_LIBFUZZER)
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined
    -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()
