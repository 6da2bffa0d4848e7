// Shared test support: loading a built library through its real exported symbols, and
// reading the high-precision highest-density reference table.
#ifndef BETAPLAN_TESTS_TEST_SUPPORT_H
#define BETAPLAN_TESTS_TEST_SUPPORT_H

#include <dlfcn.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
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

inline std::vector<HpdReference> readHpdReference() {
  std::vector<HpdReference> rows;
  std::ifstream in(std::string(BETAPLAN_TEST_DATA_DIR) + "/hpd_reference.csv");
  std::string line;
  bool header = true;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') {
      continue;
    }
    if (header) {
      header = false;  // alpha,beta,mode,level,lower,upper,length,content,value
      continue;
    }
    std::vector<std::string> fields;
    std::stringstream cells(line);
    std::string cell;
    while (std::getline(cells, cell, ',')) {
      fields.push_back(cell);
    }
    if (fields.size() != 9) {
      continue;
    }
    auto num = [&](int i) { return std::strtod(fields[i].c_str(), nullptr); };
    rows.push_back({num(0), num(1), fields[2] == "length", num(3), num(4), num(5), num(6),
                    num(7), num(8)});
  }
  return rows;
}

// The bit pattern of a double, so that tests can require identical doubles (and tell -0.0
// from +0.0, and compare NaN with NaN).
inline std::uint64_t bitsOf(double x) {
  std::uint64_t bits;
  std::memcpy(&bits, &x, sizeof bits);
  return bits;
}

}  // namespace betaplan::testing

#endif
