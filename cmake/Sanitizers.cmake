if(TALLYVANE_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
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
