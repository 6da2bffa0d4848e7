// Reading the posterior reference tables written by tools/gen_posterior_reference.py.
#ifndef BETAPLAN_TESTS_POSTERIOR_REFERENCE_H
#define BETAPLAN_TESTS_POSTERIOR_REFERENCE_H

#include <map>
#include <string>
#include <vector>

#include "posterior/study_model.h"
#include "test_support.h"

namespace betaplan::testing {

// The study of one reference row: case name, n, t and the three priors ("NA" test shapes
// mean a perfect test).
struct PosteriorCase {
  std::string name;
  posterior::StudyModel model;
  int positives;
};

inline PosteriorCase readCase(const std::vector<std::string>& f) {
  PosteriorCase c;
  c.name = f[0];
  c.model.n = std::stoi(f[1]);
  c.positives = std::stoi(f[2]);
  c.model.prevalence = {parseDouble(f[3]), parseDouble(f[4])};
  c.model.perfectTest = f[5] == "NA";
  c.model.sensitivity = {c.model.perfectTest ? 1.0 : parseDouble(f[5]),
                         c.model.perfectTest ? 1.0 : parseDouble(f[6])};
  c.model.specificity = {c.model.perfectTest ? 1.0 : parseDouble(f[7]),
                         c.model.perfectTest ? 1.0 : parseDouble(f[8])};
  return c;
}

// Reference weights by case: the case and its weights w_k (0 where the table has no row,
// that is where the weight is at most 1e-300, or 1e-40 above 10000 subjects).
struct WeightReference {
  PosteriorCase study;
  std::vector<double> weight;
};

inline std::map<std::string, WeightReference> readWeightReference() {
  std::map<std::string, WeightReference> out;
  for (const auto& f : readDataTable("posterior_weights.csv")) {
    if (f.size() != 11) {
      continue;
    }
    auto it = out.find(f[0]);
    if (it == out.end()) {
      WeightReference r{readCase(f), {}};
      r.weight.assign(static_cast<std::size_t>(r.study.model.n) + 1, 0.0);
      it = out.emplace(f[0], r).first;
    }
    it->second.weight[static_cast<std::size_t>(std::stoi(f[9]))] = parseDouble(f[10]);
  }
  return out;
}

}  // namespace betaplan::testing

#endif
