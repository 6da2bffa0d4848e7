// The interval entry point of one interval library (Quenor.so or Lirbanet.so, chosen at link
// time) under hostile input. Input: a flag byte (bit 0 length mode, bit 1 ends, bits 2-3 the
// number of pairs minus 1), the level and the tolerance as raw doubles, then alpha and beta
// of each pair. Every argument lives in an array that ends at a guard page.
//
// Contract checked:
//   - the level storage after the call is the caller's level complemented twice, 1 - (1 - x),
//     once per U-shaped pair, in order;
//   - a unimodal or U-shaped pair with invalid search input (a shape not finite and positive,
//     a level not strictly inside (0, 1) as the pair reads it, a tolerance not positive or
//     NaN) gets NaN for each of its values;
//   - a pair with valid input gets ends in [0, 1] with lower <= upper, or both NaN; a
//     one-value result in [0, 1] or NaN;
//   - the call takes less than kSecondsPerPair per pair.
// Standard output is not checked: the library documents that the standalone host library
// prints warnings of its own at extreme arguments (inside R they are the host's warnings).
#include <cmath>
#include <cstdint>

#include "betaplan_interval.h"
#include "fuzz_support.h"

namespace {

using namespace betaplan::fuzz;

constexpr double kSecondsPerPair = 0.5;

enum class Kind { closedForm, unimodal, uShaped };

Kind kindOf(double a, double b) {
  if ((a <= 1 && b >= 1) || (a >= 1 && b <= 1)) {
    return Kind::closedForm;
  }
  return a < 1 ? Kind::uShaped : Kind::unimodal;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Reader in(data, size);
  const std::uint8_t flags = in.byte();
  const int count = 1 + ((flags >> 2) & 3);
  GuardedArray<int> lengthMode(1);
  GuardedArray<int> wantEnds(1);
  GuardedArray<int> countStorage(1);
  GuardedArray<double> level(1);
  GuardedArray<double> tolerance(1);
  lengthMode[0] = flags & 1;
  wantEnds[0] = (flags >> 1) & 1;
  countStorage[0] = count;
  level[0] = in.rawDouble();
  tolerance[0] = in.rawDouble();
  GuardedArray<double> alpha(count);
  GuardedArray<double> beta(count);
  for (int i = 0; i < count; ++i) {
    alpha[i] = in.rawDouble();
    beta[i] = in.rawDouble();
  }
  const int perPair = wantEnds[0] ? 2 : 1;
  GuardedArray<double> result(static_cast<std::size_t>(count * perPair));
  for (int i = 0; i < count * perPair; ++i) {
    result[i] = -7.0;  // not a value any pair can receive
  }
  const double callerLevel = level[0];
  const double callerTolerance = tolerance[0];

  const CallTimer timer;
  Quenor(lengthMode.data(), level.data(), countStorage.data(), alpha.data(), beta.data(),
         tolerance.data(), wantEnds.data(), result.data());
  require(timer.seconds() < kSecondsPerPair * count, "call time bound");

  // Replay the level storage pair by pair.
  double current = callerLevel;
  for (int i = 0; i < count; ++i) {
    const double a = alpha[i];
    const double b = beta[i];
    const Kind kind = kindOf(a, b);
    const bool valid = finitePositive(a) && finitePositive(b) && current > 0.0 && current < 1.0 &&
                       callerTolerance > 0.0;
    const double* r = result.data() + i * perPair;
    if (kind != Kind::closedForm && !valid) {
      require(std::isnan(r[0]) && (perPair == 1 || std::isnan(r[1])),
              "NaN for invalid search input");
    } else if (valid) {
      if (perPair == 2) {
        const bool bothNaN = std::isnan(r[0]) && std::isnan(r[1]);
        require(bothNaN || (inUnitInterval(r[0]) && inUnitInterval(r[1])),
                "ends in [0, 1] (or both NaN)");
        require(bothNaN || r[0] <= r[1], "ends ordered");
      } else {
        require(std::isnan(r[0]) || inUnitInterval(r[0]), "one-value result in [0, 1]");
      }
    }
    if (kind == Kind::uShaped) {
      current = 1.0 - (1.0 - current);
    }
  }
  require(bitsEqual(level[0], current), "level storage complemented back once per U-shaped pair");
  require(bitsEqual(tolerance[0], callerTolerance), "tolerance not written");
  return 0;
}
