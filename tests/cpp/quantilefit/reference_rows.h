// Rows of the quantile reference tables in tests/cpp/data, written by
// tools/gen_quantile_reference.py.
#ifndef BETAPLAN_TESTS_QUANTILEFIT_REFERENCE_ROWS_H
#define BETAPLAN_TESTS_QUANTILEFIT_REFERENCE_ROWS_H

#include <cmath>
#include <string>
#include <vector>

#include "test_support.h"

namespace betaplan::test {

// Field i of a row as a double (decimal or hexadecimal); NaN when the field is empty or, as
// the last field of a line ending in a comma, absent: the Newton iterations did not converge.
inline double optionalDouble(const std::vector<std::string>& fields, std::size_t i) {
  return i < fields.size() && !fields[i].empty() ? testing::parseDouble(fields[i]) : std::nan("");
}

struct TwoStatementRow {
  std::string name;
  double x1, p1, x2, p2;
  double alpha, beta;              // the exact solution, to 20 digits
  double newtonAlpha, newtonBeta;  // the Newton iterations' doubles, NaN where they fail
};

inline std::vector<TwoStatementRow> twoStatementRows() {
  std::vector<TwoStatementRow> rows;
  for (const auto& f : testing::readDataTable("quantile_two_statements.csv")) {
    rows.push_back({f.at(0), optionalDouble(f, 1), optionalDouble(f, 2), optionalDouble(f, 3),
                    optionalDouble(f, 4), optionalDouble(f, 5), optionalDouble(f, 6),
                    optionalDouble(f, 7), optionalDouble(f, 8)});
  }
  return rows;
}

struct SecondShapeRow {
  std::string name;
  double x1, p1, x2, p2, alpha;
  double beta;        // the exact solution of F(x1; alpha, beta) = p1, to 20 digits
  double newtonBeta;  // the Newton iteration's double, NaN where it fails
};

inline std::vector<SecondShapeRow> secondShapeRows() {
  std::vector<SecondShapeRow> rows;
  for (const auto& f : testing::readDataTable("quantile_second_shape.csv")) {
    rows.push_back({f.at(0), optionalDouble(f, 1), optionalDouble(f, 2), optionalDouble(f, 3),
                    optionalDouble(f, 4), optionalDouble(f, 5), optionalDouble(f, 6),
                    optionalDouble(f, 7)});
  }
  return rows;
}

}  // namespace betaplan::test

#endif
