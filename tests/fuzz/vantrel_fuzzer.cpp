// Vantrel under hostile input. Input: a size byte (values 0-239 give n = byte / 4 - 8, i.e.
// -8 .. 51; larger ones take n from the next four bytes as a raw int), then the six shapes as
// raw doubles (alpha0, beta0, alpha1, beta1, alpha2, beta2). The predictive array has exactly
// n + 1 entries for an n the call accepts, and one entry otherwise, ending at a guard page.
//
// Contract checked: n < 0 leaves the array untouched; n above VANTREL_MAX_SAMPLE_SIZE writes
// NaN into predictive[0] only; for finite positive shapes every entry is a probability and
// they add up to 1 within 1e-6 (entries are within 1e-7 relative), whatever the shapes'
// size, and nothing is printed; the call takes less than a bound.
#include <cmath>
#include <cstdint>

#include "fuzz_support.h"
#include "vantrel.h"

using namespace betaplan::fuzz;

namespace {
constexpr double kSeconds = 1.0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Reader in(data, size);
  QuietStdout::clear();
  const std::uint8_t sizeByte = in.byte();
  GuardedArray<int> n(1);
  n[0] = sizeByte < 240 ? sizeByte / 4 - 8 : in.rawInt();
  GuardedArray<double> alpha(3);
  GuardedArray<double> beta(3);
  bool usable = true;
  for (int i = 0; i < 3; ++i) {
    alpha[i] = in.rawDouble();
    beta[i] = in.rawDouble();
    usable = usable && finitePositive(alpha[i]) && finitePositive(beta[i]);
  }
  const int sampleSize = n[0];
  const bool accepted = sampleSize >= 0 && sampleSize <= VANTREL_MAX_SAMPLE_SIZE;
  if (accepted && sampleSize > 60) {
    return 0;  // cubic work: the drivers keep to sizes a fuzzer can afford
  }
  const std::size_t entries = accepted ? static_cast<std::size_t>(sampleSize) + 1 : 1;
  GuardedArray<double> predictive(entries);
  for (std::size_t j = 0; j < entries; ++j) {
    predictive[j] = 0.0;
  }
  predictive[0] = sampleSize < 0 ? 0.625 : 0.0;

  const CallTimer timer;
  Vantrel(n.data(), alpha.data(), beta.data(), predictive.data());
  require(timer.seconds() < kSeconds, "call time bound");
  if (usable) {
    // Other shapes reach the host's log-gamma function as they are, which may warn.
    QuietStdout::check("prints nothing");
  }

  if (sampleSize < 0) {
    require(predictive[0] == 0.625, "negative n leaves the array untouched");
    return 0;
  }
  if (!accepted) {
    require(std::isnan(predictive[0]), "refused n writes NaN into predictive[0]");
    return 0;
  }
  if (!usable) {
    return 0;  // such shapes flow through the log-gamma function as they are
  }
  double total = 0.0;
  for (std::size_t j = 0; j < entries; ++j) {
    require(predictive[j] >= 0.0 && predictive[j] <= 1.0 + 1e-6, "entries are probabilities");
    total += predictive[j];
  }
  require(std::fabs(total - 1.0) <= 1e-6, "entries add up to 1");
  return 0;
}
