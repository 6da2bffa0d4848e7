// Shared test support: loading a built library through its real exported symbols, and
// reading the high-precision highest-density reference table.
#ifndef BETAPLAN_TESTS_TEST_SUPPORT_H
#define BETAPLAN_TESTS_TEST_SUPPORT_H

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace betaplan::testing {

// A built library opened with dlopen, the way a host loads it.
class LoadedLibrary {
 public:
  explicit LoadedLibrary(const std::string& name)
      : path_(std::string(BETAPLAN_LIBRARY_DIR) + "/" + name + ".so"),
        handle_(dlopen(path_.c_str(), RTLD_NOW | RTLD_LOCAL)) {}
  ~LoadedLibrary() {
    if (handle_ != nullptr) {
      dlclose(handle_);
    }
  }
  LoadedLibrary(const LoadedLibrary&) = delete;
  LoadedLibrary& operator=(const LoadedLibrary&) = delete;

  bool loaded() const { return handle_ != nullptr; }
  const std::string& path() const { return path_; }
  template <class Fn>
  Fn symbol(const char* name) const {
    return handle_ == nullptr ? nullptr : reinterpret_cast<Fn>(dlsym(handle_, name));
  }

 private:
  std::string path_;
  void* handle_;
};

using IntervalEntry = void (*)(const int*, double*, const int*, const double*, const double*,
                               const double*, const int*, double*);

// One row of tests/cpp/data/hpd_reference.csv.
struct HpdReference {
  double alpha;
  double beta;
  bool lengthMode;
  double level;
  double lower;
  double upper;
  double length;
  double content;
  double value;
};

// The data rows of a comma-separated table in tests/cpp/data: lines starting with '#' are
// provenance comments, the first other line is the header, every later line one row of
// fields.
inline std::vector<std::vector<std::string>> readDataTable(const std::string& fileName) {
  std::vector<std::vector<std::string>> rows;
  std::ifstream in(std::string(BETAPLAN_TEST_DATA_DIR) + "/" + fileName);
  std::string line;
  bool header = true;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') {
      continue;
    }
    if (header) {
      header = false;
      continue;
    }
    std::vector<std::string> fields;
    std::stringstream cells(line);
    std::string cell;
    while (std::getline(cells, cell, ',')) {
      fields.push_back(cell);
    }
    rows.push_back(fields);
  }
  return rows;
}

inline double parseDouble(const std::string& field) {
  return std::strtod(field.c_str(), nullptr);
}

inline std::vector<HpdReference> readHpdReference(
    const std::string& fileName = "hpd_reference.csv") {
  std::vector<HpdReference> rows;
  for (const auto& f : readDataTable(fileName)) {
    if (f.size() != 9) {
      continue;  // alpha,beta,mode,level,lower,upper,length,content,value
    }
    rows.push_back({parseDouble(f[0]), parseDouble(f[1]), f[2] == "length", parseDouble(f[3]),
                    parseDouble(f[4]), parseDouble(f[5]), parseDouble(f[6]), parseDouble(f[7]),
                    parseDouble(f[8])});
  }
  return rows;
}

// A test run once for each interval library, through its exported entry point.
class IntervalLibraryTest : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    library_ = std::make_unique<LoadedLibrary>(GetParam());
    if (!library_->loaded()) {
      GTEST_SKIP() << library_->path() << " is not built";
    }
    entry_ = library_->symbol<IntervalEntry>("Quenor");
    ASSERT_NE(entry_, nullptr);
  }

  std::unique_ptr<LoadedLibrary> library_;
  IntervalEntry entry_ = nullptr;
};

// The bit pattern of a double, so that tests can require identical doubles (and tell -0.0
// from +0.0, and compare NaN with NaN).
inline std::uint64_t bitsOf(double x) {
  std::uint64_t bits;
  std::memcpy(&bits, &x, sizeof bits);
  return bits;
}

}  // namespace betaplan::testing

#endif
