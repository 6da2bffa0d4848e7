// A fixed table of cases for the exports of Lirbanet, printed one double per line with its
// exact bit pattern; see case_table.h.
#include "case_table.h"

#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <vector>

#include "host/rmath_host.h"

namespace betaplan::testing {
namespace {

// Runs the two exports it is given, then the host's own functions, over fixed inputs and writes
// each double through print as a label, its bits and a decimal form. printCaseTable sets the
// shared hostCalls pointer first, because print reads it for each line, then runs the three
// sections in a fixed order. Case labels are built from the inputs alone, so the lines of two runs
// pair up by position.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// When set, each line also says how many host function calls were made before it.
CaseTableHostCalls hostCalls = nullptr;

// The bits tell apart NaNs whose payloads differ, which the decimal form does not; memcpy reads
// them without breaking the aliasing rules. The count is read after the caller has computed x, so
// it includes the host calls made for x itself.
void print(const char* label, double x) {
  std::uint64_t bits;
  std::memcpy(&bits, &x, sizeof bits);
  if (hostCalls != nullptr) {
    std::printf("%s %016" PRIx64 " %.17g @%ld\n", label, bits, x, hostCalls());
  } else {
    std::printf("%s %016" PRIx64 " %.17g\n", label, bits, x);
  }
}

void invLogitSection(CaseTableInvLogit invLogit) {
  // nextafter gives the doubles right beside -30 and 30 on the outer side, so each bound is tried
  // both exactly and one step beyond it.
  const double xs[] = {-kInf,
                       -1e308,
                       std::nextafter(-30.0, -31.0),
                       -30,
                       -29.999,
                       -7.25,
                       -1,
                       -1e-300,
                       0,
                       1e-9,
                       0.3,
                       2,
                       13,
                       29.99,
                       30,
                       std::nextafter(30.0, 31.0),
                       1e308,
                       kInf,
                       kNaN};
  char label[64];
  for (double x : xs) {
    std::snprintf(label, sizeof label, "InvLogit(%.17g)", x);
    print(label, invLogit(x));
  }
}

void quenorSection(CaseTableQuenor quenor) {
  // Flat, decreasing, increasing, unimodal (ordinary, skewed, near the s = -7 branch, with
  // saturating ends, with walks that reach their cap), U-shaped (ordinary and with ends that
  // saturate), in one batch.
  const std::vector<double> alpha = {1, 1,  0.5,    0.5,    3,   3,   2,     3,   2,   3,
                                     2, 3,  150000, 150326, 2,   1e7, 1.001, 1.1, 4,   2,
                                     5, 30, 1e4,    0.5,    0.5, 0.9, 0.05,  0.3, 0.1, 0.9999};
  // Matched with alpha by position: index 10 is Beta(2, 1800). Both lists must have the same
  // length, since n is taken from alpha alone.
  const std::vector<double> beta = {1,    3,   3,      1,      1,   0.5, 1,      5,   5,   3,
                                    1800, 1e5, 150000, 150326, 1e7, 2,   1e7,    1e5, 2,   3,
                                    5,    100, 1e4,    0.5,    0.7, 0.1, 0.9999, 0.9, 0.1, 0.05};
  const int n = static_cast<int>(alpha.size());
  const double levels[] = {1e-17, 0.01, 0.05, 0.3, 0.5, 0.75, 0.9, 0.95, 0.99};
  const double tolerances[] = {1e-6, 1e-10, 1e-13};
  std::vector<double> result(2 * n);
  char label[128];
  for (int mode : {0, 1}) {
    for (int wantEnds : {0, 1}) {
      for (double tol : tolerances) {
        for (double v : levels) {
          // The level is passed as writable storage, so each call gets a fresh copy and v stays
          // intact for the labels and later calls.
          double level = v;
          quenor(&mode, &level, &n, alpha.data(), beta.data(), &tol, &wantEnds, result.data());
          const int width = wantEnds != 0 ? 2 : 1;
          for (int i = 0; i < n * width; ++i) {
            // With both ends wanted, i = 5 is labelled 2:1, the second value of the third pair;
            // with one value per pair it is 5:0.
            std::snprintf(label, sizeof label, "Quenor(mode %d, ends %d, tol %g, level %g) %d:%d",
                          mode, wantEnds, tol, v, i / width, i % width);
            print(label, result[i]);
          }
          std::snprintf(label, sizeof label, "Quenor(mode %d, ends %d, tol %g, level %g) level",
                        mode, wantEnds, tol, v);
          print(label, level);
        }
      }
    }
  }
  // Inputs the search refuses (NaN for the pair, level storage still complemented back).
  struct Hostile {
    double a, b, level, tol;
  };
  const Hostile hostile[] = {{kNaN, 2, 0.9, 1e-10},  {kInf, kInf, 0.3, 1e-10}, {0, 0, 0.9, 1e-10},
                             {-1, -2, 0.3, 1e-10},   {0.5, 0.5, 0, 1e-10},     {3, 5, 1, 1e-10},
                             {0.5, 0.5, 1.5, 1e-10}, {0.5, 0.7, kNaN, 1e-10},  {3, 5, 0.9, 0},
                             {0.5, 0.5, 0.3, kNaN}};
  for (const Hostile& h : hostile) {
    for (int mode : {0, 1}) {
      for (int wantEnds : {0, 1}) {
        // Beta(1, 3) follows the hostile pair in the same batch, so the output also shows what
        // comes after it from the same level storage. Its values are index 2 and 3 with ends, or 1
        // without, although the label names the first pair.
        const double a[2] = {h.a, 1};
        const double b[2] = {h.b, 3};
        double out[4];
        double level = h.level;
        const int two = 2;
        quenor(&mode, &level, &two, a, b, &h.tol, &wantEnds, out);
        for (int i = 0; i < (wantEnds != 0 ? 4 : 2); ++i) {
          std::snprintf(label, sizeof label,
                        "Quenor(Beta(%g, %g), level %g, tol %g, mode %d, ends %d) %d", h.a, h.b,
                        h.level, h.tol, mode, wantEnds, i);
          print(label, out[i]);
        }
        std::snprintf(label, sizeof label,
                      "Quenor(Beta(%g, %g), level %g, tol %g, mode %d, ends %d) level", h.a, h.b,
                      h.level, h.tol, mode, wantEnds);
        print(label, level);
      }
    }
  }
}

void hostSection() {
  namespace host = betaplan::host;
  char label[128];
  // 0x1.3b7728c543470p+0 is an exp argument of the iteration for Beta(2, 5) at length 0.05.
  for (double x : {-46.0, -30.0, -23.17, -7.0, -1.5, -0.013, 1e-9, 0.69, 3.3, 30.0, 700.0,
                   0x1.3b7728c543470p+0}) {
    std::snprintf(label, sizeof label, "exp(%.17g)", x);
    print(label, std::exp(x));
  }
  for (double x : {1e-300, 3.2e-11, 0.0488, 0.3, 0.5, 0.9999, 1.5, 2.0, 1801.0, 3e5, 1e7}) {
    std::snprintf(label, sizeof label, "log(%.17g)", x);
    print(label, std::log(x));
  }
  const double shapes[][2] = {{3, 5},     {2, 1800},  {3, 1e5},       {150000, 150000},
                              {0.5, 0.7}, {0.9, 0.1}, {0.05, 0.9999}, {1.001, 1e7}};
  for (const auto& s : shapes) {
    // The stationary point of the density: its mode when both shapes exceed 1, its minimum when
    // both are below 1. Each listed pair is one or the other, which keeps m between 0 and 1.
    // Beta(3, 5) gives 2 / 6, so x runs over 1/6, 1/3 and 2/3.
    const double m = (s[0] - 1) / ((s[0] + s[1]) - 2);
    for (double x : {m * 0.5, m, (m + 1) * 0.5}) {
      std::snprintf(label, sizeof label, "pbeta(%.17g, %g, %g)", x, s[0], s[1]);
      print(label, host::pbeta(x, s[0], s[1], 1, 0));
      std::snprintf(label, sizeof label, "dbeta(%.17g, %g, %g)", x, s[0], s[1]);
      print(label, host::dbeta(x, s[0], s[1], 0));
      std::snprintf(label, sizeof label, "log dbeta(%.17g, %g, %g)", x, s[0], s[1]);
      print(label, host::dbeta(x, s[0], s[1], 1));
    }
    for (double p : {0.025, 0.3, 0.5, 0.95}) {
      std::snprintf(label, sizeof label, "qbeta(%g, %g, %g)", p, s[0], s[1]);
      print(label, host::qbeta(p, s[0], s[1], 1, 0));
    }
  }
  // These are (1 + v) / 2 for v = 0.01, 0.5, 0.95 and 0.99, levels that quenorSection also uses.
  for (double p : {0.505, 0.75, 0.975, 0.995}) {
    std::snprintf(label, sizeof label, "qnorm(%g)", p);
    print(label, host::qnorm(p, 0, 1, 1, 0));
  }
}

}  // namespace

// Assigning hostCalls even when it is null keeps a counter from an earlier call out of this table.
// The heading says 64-bit for 8-byte pointers, so it differs between builds of different word size
// even if every value agrees.
void printCaseTable(CaseTableQuenor quenor, CaseTableInvLogit invLogit, CaseTableHostCalls calls) {
  hostCalls = calls;
  std::printf("# lirbanet case table, %d-bit build\n", static_cast<int>(8 * sizeof(void*)));
  invLogitSection(invLogit);
  quenorSection(quenor);
  hostSection();
}

}  // namespace betaplan::testing
