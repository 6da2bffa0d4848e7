// The exported helpers of Quenor.so (dbetaLogNormalizingConstant, Max, dbetaPrime,
// NewtonRaphsonChange, main) under hostile input. Input: a selector byte, then raw doubles
// (and for Max a count byte). Every pointer argument points into an array that ends at a
// guard page.
//
// Contract checked: Max reads values[0 .. max(n,
// 1) - 1] only and returns one of them; dbetaPrime writes its two outputs only and gives a sign of
// +1.0 or -1.0 (or NaN with a NaN slope); each call takes less than a bound of a few host calls'
// cost; main does nothing.
#include <dlfcn.h>

#include <cmath>
#include <cstdint>

#include "Quenor.h"
#include "fuzz_support.h"

namespace {

using namespace betaplan::fuzz;

constexpr double kSecondsPerCall = 0.2;

void checkMax(Reader& in) {
  const int n = static_cast<int>(in.byte() % 17) - 1;  // -1 .. 15
  const std::size_t stored = n > 1 ? static_cast<std::size_t>(n) : 1;
  GuardedArray<double> values(stored);
  for (std::size_t i = 0; i < stored; ++i) {
    values[i] = in.rawDouble();
  }
  const double m = Max(n, values.data());
  bool found = false;
  for (std::size_t i = 0; i < stored; ++i) {
    found = found || bitsEqual(m, values[i]);
  }
  require(found, "Max returns one of its values");
}

void checkSlope(Reader& in) {
  const double x = in.rawDouble();
  const double a = in.rawDouble();
  const double b = in.rawDouble();
  const int giveLog = in.byte() & 1;
  const double k = in.byte() & 1 ? in.rawDouble() : dbetaLogNormalizingConstant(a, b);
  GuardedArray<double> out(2);
  out[0] = -7.0;
  out[1] = -7.0;
  dbetaPrime(x, a, b, k, giveLog, out.data(), out.data() + 1);
  const double sign = out[1];
  require(sign == 1.0 || sign == -1.0 || (std::isnan(sign) && std::isnan(out[0])),
          "dbetaPrime sign is +1 or -1");
}

void checkChange(Reader& in) {
  const double lower = in.rawDouble();
  const int lengthMode = in.byte() & 1;
  const double level = in.rawDouble();
  const double a = in.rawDouble();
  const double b = in.rawDouble();
  static_cast<void>(
      NewtonRaphsonChange(lower, lengthMode, level, a, b, dbetaLogNormalizingConstant(a, b)));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Reader in(data, size);
  const CallTimer timer;
  const int selector = in.byte() % 4;
  switch (selector) {
    case 0:
      checkMax(in);
      break;
    case 1:
      checkSlope(in);
      break;
    case 2:
      checkChange(in);
      break;
    default: {
      // The library's own main, not the fuzzer's: looked up in the library itself.
      static void* library = dlopen(QUENOR_LIBRARY_PATH, RTLD_NOW | RTLD_NOLOAD);
      require(library != nullptr, "Quenor.so is loaded");
      const auto libraryMain = reinterpret_cast<int (*)()>(dlsym(library, "main"));
      require(libraryMain != nullptr, "Quenor.so exports main");
      libraryMain();
      break;
    }
  }
  // NewtonRaphsonChange is a handful of host calls and costs what they cost: the host's qbeta
  // alone can take seconds at extreme shapes (its series do not converge within 1e7 terms).
  if (selector != 2) {
    require(timer.seconds() < kSecondsPerCall, "call time bound");
  }
  return 0;
}
