# The options of the standalone build, the language and visibility settings, and R's
# standalone math library (libRmath), which the host layer calls.

set(CMAKE_CXX_STANDARD 17)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
set(CMAKE_CXX_VISIBILITY_PRESET hidden)
set(CMAKE_VISIBILITY_INLINES_HIDDEN ON)
if(NOT CMAKE_BUILD_TYPE)
  set(CMAKE_BUILD_TYPE Release)
endif()

option(BETAPLAN_WERROR "Treat compiler warnings as errors" ON)
option(BUILD_TESTING "Build the GoogleTest suites" ON)
option(BETAPLAN_BENCHMARKS "Build the Google Benchmark programs" ON)
option(BETAPLAN_LIRBANET_ONLY "Build only the Lirbanet library (used by the 32-bit build)" OFF)
option(BETAPLAN_SANITIZE "Build everything with AddressSanitizer and UndefinedBehaviorSanitizer, stopping at the first report" OFF)
option(BETAPLAN_FUZZ "Build the libFuzzer drivers under tests/fuzz (Clang only)" OFF)
set(BETAPLAN_SUBSYSTEMS "logdensity;logitscale;predictive;quantilefit" CACHE STRING
  "Library folders under src/ to build, with their tests")
if(BETAPLAN_LIRBANET_ONLY)
  set(BETAPLAN_SUBSYSTEMS logitscale)
endif()

find_path(RMATH_INCLUDE_DIR Rmath.h REQUIRED)
find_library(RMATH_LIBRARY NAMES Rmath REQUIRED)
add_library(Rmath::Rmath UNKNOWN IMPORTED)
set_target_properties(Rmath::Rmath PROPERTIES
  IMPORTED_LOCATION "${RMATH_LIBRARY}"
  INTERFACE_INCLUDE_DIRECTORIES "${RMATH_INCLUDE_DIR}"
  INTERFACE_COMPILE_DEFINITIONS MATHLIB_STANDALONE)
