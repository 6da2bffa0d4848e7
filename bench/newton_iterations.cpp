// Distribution of the Newton passes the log-density search needs, over a broad grid of
// shapes and levels in both modes: how many pairs converge to ends that pass the acceptance
// check, and within how many passes. Build with the cap in src/logdensity/limits.h raised
// (e.g. to 100000) to see the whole tail; these are the figures behind the library's cap.
// Prints one table; not a timed benchmark.
#include <cmath>
#include <cstdio>
#include <map>
#include <vector>

#include "common/equal_density.h"
#include "common/safeguarded_search.h"
#include "logdensity/interval_search.h"

namespace {

struct Tally {
  std::map<int, int> passes;  // passes -> pairs
  int unconverged = 0;
  int rejected = 0;  // converged, but the ends failed the acceptance check
  int total = 0;
};

void run(Tally& tally, double a, double b, int lengthMode, double v, double tol) {
  const betaplan::PairSearch pair = betaplan::pairSearchFor(a, b, lengthMode, v, tol);
  const betaplan::SearchOutcome outcome = betaplan::LogDensityEngine::iterate(pair);
  ++tally.total;
  if (!outcome.converged) {
    ++tally.unconverged;
    return;
  }
  if (betaplan::shownWrong(pair, outcome)) {
    ++tally.rejected;
    return;
  }
  ++tally.passes[outcome.steps];
}

}  // namespace

int main() {
  std::vector<double> shapes;
  for (double e = -1.3; e <= 6.01; e += 0.25) {  // 0.05 .. 1e6, log-spaced
    const double s = std::pow(10.0, e);
    if (std::fabs(s - 1) > 1e-9) {
      shapes.push_back(s);
    }
  }
  const double levels[] = {0.01, 0.05, 0.1, 0.3, 0.5, 0.7, 0.9, 0.95, 0.99};
  for (double tol : {1e-6, 1e-10, 1e-14}) {
    for (int lengthMode : {0, 1}) {
      Tally tally;
      for (double a : shapes) {
        for (double b : shapes) {
          if ((a < 1) != (b < 1)) {
            continue;  // monotone: closed form
          }
          for (double v : levels) {
            run(tally, a, b, lengthMode, v, tol);
          }
        }
      }
      std::printf(
          "tolerance %.0e, %s mode: %d pairs, %d not converged in the cap, %d converged "
          "to ends that fail the check\n",
          tol, lengthMode ? "length" : "probability", tally.total, tally.unconverged,
          tally.rejected);
      int cumulative = 0;
      const int quantiles[] = {50, 90, 99, 100};
      std::size_t q = 0;
      int largest = 0;
      for (const auto& [passes, pairs] : tally.passes) {
        cumulative += pairs;
        largest = passes;
        const int converged = tally.total - tally.unconverged - tally.rejected;
        while (q < 4 && cumulative * 100 >= quantiles[q] * converged) {
          std::printf("  %3d%% of accepted pairs within %d passes\n", quantiles[q], passes);
          ++q;
        }
      }
      std::printf("  largest count among accepted pairs: %d\n", largest);
      std::printf("  accepted pairs within");
      for (int limit : {25, 50, 100, 200, 500, 1000, 2000, 5000}) {
        int within = 0;
        for (const auto& [passes, pairs] : tally.passes) {
          within += passes <= limit ? pairs : 0;
        }
        std::printf(" %d: %d,", limit, within);
      }
      std::printf(" of %d pairs\n", tally.total);
    }
  }
  return 0;
}
