// reference_doubles FOLDER: loads Quenor.so, Lirbanet.so, vantrel.so and Dorvane.so from
// FOLDER and prints, one per line, the exact bits of every double their exports give on the
// inputs of the reference tables (tests/cpp/data): both interval libraries on every
// highest-density row in both output forms, with the level storage after each call; the
// density helpers and the Newton change at those pairs; InvLogit over a grid; Vantrel on every
// prior set; Dorvane on every statement row. Two builds of the same sources with the same
// floating-point rules must print the same lines.
#include <dlfcn.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "reference_rows.h"
#include "test_support.h"

namespace {

using betaplan::testing::bitsOf;
using betaplan::testing::IntervalEntry;

// A failed load ends the process with status 2, so callers need no null check. The handles are
// never closed, which keeps every function pointer taken from them valid until exit.
void* open(const std::string& folder, const char* name) {
  const std::string path = folder + "/" + name + ".so";
  // RTLD_NOW resolves function references at load time, so a missing host function stops the run
  // here and not halfway through the output. RTLD_LOCAL keeps each library's exports out of the
  // others' symbol resolution; two of them export the name Quenor.
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    std::fprintf(stderr, "reference_doubles: cannot load %s: %s\n", path.c_str(), dlerror());
    std::exit(2);
  }
  return handle;
}

// Fn is taken on trust: dlsym returns a bare address, so a signature that differs from the
// export's compiles and gives undefined behaviour at the call.
template <class Fn>
Fn symbol(void* handle, const char* name) {
  void* address = dlsym(handle, name);
  if (address == nullptr) {
    std::fprintf(stderr, "reference_doubles: no symbol %s\n", name);
    std::exit(2);
  }
  return reinterpret_cast<Fn>(address);
}

// Sixteen hex digits show differences that decimal output could round away: 1.0 prints as
// 3ff0000000000000, and -0.0 differs from 0.0.
void print(const std::string& label, double value) {
  std::printf("%s %016llx\n", label.c_str(), static_cast<unsigned long long>(bitsOf(value)));
}

void intervals(const char* library, IntervalEntry entry,
               const std::vector<betaplan::testing::HpdReference>& rows) {
  int row = 0;
  for (const auto& r : rows) {
    for (int wantEnds : {0, 1}) {
      const int lengthMode = r.lengthMode ? 1 : 0;
      const int count = 1;
      const double tolerance = 1e-10;
      // The entry takes the level by pointer and may write to it, so each call starts from a fresh
      // copy of the row's level.
      double level = r.level;
      // Preset values make an element the entry leaves unwritten print as -1.0 and not as
      // indeterminate stack contents, which could differ between runs.
      double result[2] = {-1.0, -1.0};
      entry(&lengthMode, &level, &count, &r.alpha, &r.beta, &tolerance, &wantEnds, result);
      const std::string label =
          std::string(library) + " row " + std::to_string(row) + (wantEnds ? " ends" : " value");
      print(label + " [0]", result[0]);
      if (wantEnds) {
        print(label + " [1]", result[1]);
      }
      print(label + " level", level);
    }
    ++row;
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: reference_doubles FOLDER\n");
    return 2;
  }
  const std::string folder = argv[1];
  void* quenor = open(folder, "Quenor");
  void* lirbanet = open(folder, "Lirbanet");
  void* vantrel = open(folder, "vantrel");
  void* dorvane = open(folder, "Dorvane");

  const auto hpd = betaplan::testing::readHpdReference();
  // Without this floor, two runs that found no table would print matching but nearly empty output
  // and compare as equal.
  if (hpd.size() < 100) {
    std::fprintf(stderr, "reference_doubles: highest-density table missing\n");
    return 2;
  }
  intervals("Quenor", symbol<IntervalEntry>(quenor, "Quenor"), hpd);
  intervals("Lirbanet", symbol<IntervalEntry>(lirbanet, "Quenor"), hpd);

  const auto normaliser = symbol<double (*)(double, double)>(quenor, "dbetaLogNormalizingConstant");
  const auto maxOf = symbol<double (*)(int, const double*)>(quenor, "Max");
  const auto slope =
      symbol<void (*)(double, double, double, double, int, double*, double*)>(quenor, "dbetaPrime");
  const auto change = symbol<double (*)(double, int, double, double, double, double)>(
      quenor, "NewtonRaphsonChange");
  int row = 0;
  for (const auto& r : hpd) {
    const std::string label = "helpers row " + std::to_string(row++);
    // The slope and change calls below take this k, so a difference in the normaliser can show up
    // in their lines too.
    const double k = normaliser(r.alpha, r.beta);
    print(label + " normaliser", k);
    for (int giveLog : {0, 1}) {
      double s = 0.0;
      double sign = 0.0;
      slope(r.lower, r.alpha, r.beta, k, giveLog, &s, &sign);
      print(label + " slope", s);
      print(label + " sign", sign);
    }
    print(label + " change", change(r.lower, r.lengthMode ? 1 : 0, r.level, r.alpha, r.beta, k));
    const double values[3] = {r.lower, r.upper, r.value};
    print(label + " max", maxOf(3, values));
  }
  const auto invLogit = symbol<double (*)(double)>(lirbanet, "InvLogit");
  // 0.9375 is 15/16, so every product is exact and the grid runs from -750 to 750. Its ends lie
  // beyond the range of exp in double, which overflows above about 709.8 and underflows to zero
  // below about -745.
  for (int i = -800; i <= 800; ++i) {
    print("InvLogit " + std::to_string(i), invLogit(i * 0.9375));
  }

  const auto predictive =
      symbol<void (*)(const int*, const double*, const double*, double*)>(vantrel, "Vantrel");
  std::map<std::string, bool> seen;
  for (const auto& f : betaplan::testing::readDataTable("predictive_exact.csv")) {
    const std::string key = f.at(0) + " n=" + f.at(1);
    // Operator[] inserts false for a new key, so only the first row with a given name and n is
    // run.
    if (seen[key]) {
      continue;
    }
    seen[key] = true;
    using betaplan::testing::parseDouble;
    const int n = std::stoi(f.at(1));
    // Columns 2 to 7 alternate between the two arrays: a takes 2, 4 and 6, b takes 3, 5 and 7.
    const double a[3] = {parseDouble(f.at(2)), parseDouble(f.at(4)), parseDouble(f.at(6))};
    const double b[3] = {parseDouble(f.at(3)), parseDouble(f.at(5)), parseDouble(f.at(7))};
    // One element for each j from 0 to n, so n = 10 needs 11.
    std::vector<double> p(static_cast<std::size_t>(n) + 1, 0.0);
    predictive(&n, a, b, p.data());
    for (int j = 0; j <= n; ++j) {
      print("Vantrel " + key + " j=" + std::to_string(j), p[static_cast<std::size_t>(j)]);
    }
  }

  const auto first =
      symbol<double (*)(double, double, double, double)>(dorvane, "BetaParmFromQuantiles");
  const auto second = symbol<double (*)(double, double, double, double, double)>(
      dorvane, "BetaParmBetaFromQ0AndAlpha");
  const auto quantile = symbol<double (*)(double, double, double)>(dorvane, "BetaQuantile");
  for (const auto& r : betaplan::test::twoStatementRows()) {
    // Both x values come before both p values. The fitted alpha goes straight into the second
    // call, so a changed alpha can change the beta line as well.
    const double alpha = first(r.x1, r.x2, r.p1, r.p2);
    print("Dorvane " + r.name + " alpha", alpha);
    print("Dorvane " + r.name + " beta", second(r.x1, r.x2, r.p1, r.p2, alpha));
    // This uses the row's own shapes, not the fitted ones, so it stays independent of the two fits
    // above.
    print("Dorvane " + r.name + " quantile", quantile(r.p1, r.alpha, r.beta));
  }
  for (const auto& r : betaplan::test::secondShapeRows()) {
    print("Dorvane second " + r.name, second(r.x1, r.x2, r.p1, r.p2, r.alpha));
  }
  return 0;
}
