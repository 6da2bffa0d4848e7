# The flags of every compilation of the standalone build: warnings (errors by default), the
# floating-point flags of src/build.manifest that the compiler takes (as ./configure does for
# the R build), and the sanitizer and fuzzer builds.

include(CheckCXXCompilerFlag)

add_compile_options(-Wall -Wextra)
if(BETAPLAN_WERROR)
  add_compile_options(-Werror)
endif()

# The manifest's fpflags are part of the results. Each is put in when the compiler takes it:
# -msse2 -mfpmath=sse, which keep 32-bit x86 intermediates in double precision, are what x86-64
# does anyway and are refused by compilers for other processors.
set(BETAPLAN_FP_FLAGS_TAKEN "")
foreach(flag IN LISTS BETAPLAN_FP_FLAGS)
  string(MAKE_C_IDENTIFIER "BETAPLAN_TAKES${flag}" takes)
  check_cxx_compiler_flag("${flag}" ${takes})
  if(${takes})
    list(APPEND BETAPLAN_FP_FLAGS_TAKEN ${flag})
  endif()
endforeach()
add_compile_options(${BETAPLAN_FP_FLAGS_TAKEN})

# Sanitizer builds (tools/run-sanitizers.sh): every report ends the program, so a test that
# meets one fails.
set(BETAPLAN_SANITIZER_FLAGS "")
if(BETAPLAN_SANITIZE OR BETAPLAN_FUZZ)
  set(BETAPLAN_SANITIZER_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=all
    -fno-omit-frame-pointer)
  add_compile_options(${BETAPLAN_SANITIZER_FLAGS})
  add_link_options(${BETAPLAN_SANITIZER_FLAGS})
endif()

# Fuzz builds (tools/run-fuzz.sh): coverage feedback from the libraries too; the drivers under
# tests/fuzz add the fuzzer's main.
if(BETAPLAN_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "BETAPLAN_FUZZ needs Clang (libFuzzer)")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()
