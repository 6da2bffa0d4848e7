// How often the safeguard of each interval engine replaces a converged Newton answer that is
// right, and how often it keeps one that is wrong, judged against the high-precision
// reference tables (tests/cpp/data/hpd_reference.csv and hpd_broad_reference.csv, written by
// tools/gen_hpd_reference.py). Right means both ends within one tolerance of the true ends
// and the one-value result within ten tolerances of the true value. Prints one table; not a
// timed benchmark.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "common/equal_density.h"
#include "common/safeguarded_search.h"
#include "common/pair_results.h"
#include "logdensity/interval_search.h"
#include "logitscale/interval_search.h"
#include "test_support.h"

namespace {

using betaplan::Ends;
using betaplan::testing::HpdReference;

struct Newton {
  Ends ends;
  bool converged;
};

// The row's level is a probability or a length depending on its mode, so the mode flag has to
// travel with it as 1 or 0.
betaplan::PairSearch pairOf(const HpdReference& r, double tol) {
  return betaplan::pairSearchFor(r.alpha, r.beta, r.lengthMode ? 1 : 0, r.level, tol);
}

Newton logDensityIterationAlone(const HpdReference& r, double tol) {
  const auto o = betaplan::LogDensityEngine::iterate(pairOf(r, tol));
  return {o.ends, o.converged};
}

Newton logitIterationAlone(const HpdReference& r, double tol) {
  const auto o = betaplan::LogitScaleEngine::iterate(pairOf(r, tol));
  return {o.ends, o.converged};
}

// Passing false asks for the one-value form, so a single double is enough room for the result,
// which is written before it is read.
double valueOf(const HpdReference& r, Ends e) {
  double value;
  betaplan::writeSearchResult(e, r.alpha, r.beta, r.lengthMode ? 1 : 0, false, &value);
  return value;
}

// At tol 1e-10 each end may be off by 1e-10 and the value by 1e-9. A NaN in an end or in the value
// fails its comparison, so it counts as wrong.
bool right(const HpdReference& r, Ends e, double tol) {
  return std::fabs(e.lower - r.lower) <= tol && std::fabs(e.upper - r.upper) <= tol &&
         std::fabs(valueOf(r, e) - r.value) <= 10 * tol;
}

// Compares bit patterns rather than using a tolerance: an answer that differs only in the last bit
// counts as replaced.
bool same(Ends x, Ends y) {
  return betaplan::testing::bitsOf(x.lower) == betaplan::testing::bitsOf(y.lower) &&
         betaplan::testing::bitsOf(x.upper) == betaplan::testing::bitsOf(y.upper);
}

// convergedRight and keptWrong are subsets of converged, while finalWrong covers all counted rows,
// so it can exceed keptWrong.
struct Counts {
  int rows = 0, converged = 0, convergedRight = 0, replacedRight = 0, keptWrong = 0, finalWrong = 0;
};

// Alone takes a whole row and reports convergence; Full takes the bare arguments and returns only
// ends, so a replacement can be seen only by comparing the two answers.
template <class Alone, class Full>
Counts count(const std::vector<HpdReference>& rows, double tol, Alone alone, Full full,
             bool verbose, const char* engine) {
  Counts c;
  for (const HpdReference& r : rows) {
    const betaplan::PairClass k = betaplan::classifyPair(r.alpha, r.beta);
    if (k != betaplan::PairClass::unimodal && k != betaplan::PairClass::uShaped) {
      continue;
    }
    ++c.rows;
    const Newton n = alone(r, tol);
    // The search takes the level by pointer and may write to it, so each row hands over a fresh
    // copy and r.level stays intact for the messages below.
    double level = r.level;
    const Ends answer = full(r.alpha, r.beta, r.lengthMode ? 1 : 0, &level, tol);
    if (!right(r, answer, tol)) {
      ++c.finalWrong;
    }
    // Without convergence there is no Newton answer to keep or replace; the row has already
    // counted towards rows and, if wrong, finalWrong.
    if (!n.converged) {
      continue;
    }
    ++c.converged;
    const bool ok = right(r, n.ends, tol);
    c.convergedRight += ok ? 1 : 0;
    // The replacement may itself be right, so this count need not show up in finalWrong.
    if (ok && !same(n.ends, answer)) {
      ++c.replacedRight;
      if (verbose) {
        // Seventeen significant digits reproduce a double exactly, so a printed case can be rerun
        // as it was.
        std::printf("  %s replaced right: Beta(%.17g, %.17g) %s %.17g tol %g\n", engine, r.alpha,
                    r.beta, r.lengthMode ? "length" : "probability", r.level, tol);
      }
    }
    // With tol 1e-10, a lower end off by 3e-10 that comes back unchanged raises both finalWrong
    // and keptWrong.
    if (!ok && same(n.ends, answer)) {
      ++c.keptWrong;
      if (verbose) {
        std::printf("  %s kept wrong: Beta(%.17g, %.17g) %s %.17g tol %g\n", engine, r.alpha,
                    r.beta, r.lengthMode ? "length" : "probability", r.level, tol);
      }
    }
  }
  return c;
}

}  // namespace

int main(int argc, char** argv) {
  const bool verbose = argc > 1 && std::string(argv[1]) == "-v";
  for (const char* table : {"hpd_reference.csv", "hpd_broad_reference.csv"}) {
    const auto rows = betaplan::testing::readHpdReference(table);
    // A table that yields no rows is reported and skipped, and the exit status stays 0.
    if (rows.empty()) {
      std::printf("%s: missing\n", table);
      continue;
    }
    for (double tol : {1e-10, 1e-6}) {
      const Counts q =
          count(rows, tol, logDensityIterationAlone,
                betaplan::SafeguardedSearch<betaplan::LogDensityEngine>::run, verbose, "Quenor");
      const Counts l =
          count(rows, tol, logitIterationAlone,
                betaplan::SafeguardedSearch<betaplan::LogitScaleEngine>::run, verbose, "Lirbanet");
      for (const auto& [name, c] : {std::pair{"Quenor", q}, std::pair{"Lirbanet", l}}) {
        std::printf(
            "%s tol %g %-8s: %d pairs, %d converged, %d of them right; right but replaced %d, "
            "wrong but kept %d; final answers wrong %d\n",
            table, tol, name, c.rows, c.converged, c.convergedRight, c.replacedRight, c.keptWrong,
            c.finalWrong);
      }
    }
  }
  return 0;
}
