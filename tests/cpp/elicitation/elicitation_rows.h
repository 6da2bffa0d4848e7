// Rows of the elicitation reference tables in tests/cpp/data, written by
// tools/gen_elicitation_reference.py.
#ifndef BETAPLAN_TESTS_ELICITATION_ELICITATION_ROWS_H
#define BETAPLAN_TESTS_ELICITATION_ELICITATION_ROWS_H

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "test_support.h"

namespace betaplan::test {

// "Most likely (or on average) `centre`, below x with probability p".
struct LineRow {
  std::string name;
  double centre, x, p;
  double alpha, beta;  // the solution of largest concentration, NaN where there is none
  int roots;           // how many concentrations honour the statement
};

inline double fieldOrNaN(const std::string& field) {
  return field.empty() ? std::nan("") : testing::parseDouble(field);
}

inline std::vector<LineRow> lineRows(const std::string& file) {
  std::vector<LineRow> rows;
  for (const auto& f : testing::readDataTable(file)) {
    rows.push_back({f.at(0), fieldOrNaN(f.at(1)), fieldOrNaN(f.at(2)), fieldOrNaN(f.at(3)),
                    fieldOrNaN(f.at(4)), fieldOrNaN(f.at(5)), std::stoi(f.at(6))});
  }
  return rows;
}

inline std::vector<double> splitList(const std::string& field) {
  std::vector<double> values;
  std::stringstream items(field);
  std::string item;
  while (std::getline(items, item, ';')) {
    values.push_back(testing::parseDouble(item));
  }
  return values;
}

struct LeastSquaresRow {
  std::string name;
  std::vector<double> x, p;
  double alpha, beta, sumOfSquares;
  std::vector<double> achieved;
};

inline std::vector<LeastSquaresRow> leastSquaresRows() {
  std::vector<LeastSquaresRow> rows;
  for (const auto& f : testing::readDataTable("elicitation_least_squares.csv")) {
    rows.push_back({f.at(0), splitList(f.at(1)), splitList(f.at(2)), fieldOrNaN(f.at(3)),
                    fieldOrNaN(f.at(4)), fieldOrNaN(f.at(5)), splitList(f.at(6))});
  }
  return rows;
}

}  // namespace betaplan::test

#endif
