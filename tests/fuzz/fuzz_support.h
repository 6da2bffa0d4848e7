// Shared pieces of the libFuzzer drivers: arrays that end at a guard page, a reader that
// turns the fuzzer's bytes into raw doubles and ints, and the way a broken contract is
// reported (a message and abort(), which libFuzzer records with the input).
#ifndef BETAPLAN_TESTS_FUZZ_FUZZ_SUPPORT_H
#define BETAPLAN_TESTS_FUZZ_FUZZ_SUPPORT_H

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace betaplan::fuzz {

[[noreturn]] inline void broken(const char* what) {
  std::fprintf(stderr, "contract broken: %s\n", what);
  std::abort();
}

inline void require(bool holds, const char* what) {
  if (!holds) {
    broken(what);
  }
}

// `count` elements of T placed so that the last one ends exactly where a PROT_NONE page
// begins: a read or write one element past the end faults at once, without relying on
// AddressSanitizer's redzones (which a write through a miscomputed pointer can jump).
template <class T>
class GuardedArray {
 public:
  explicit GuardedArray(std::size_t count) : count_(count) {
    const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    const std::size_t bytes = count * sizeof(T);
    dataPages_ = (bytes + page - 1) / page * page;
    mapped_ = dataPages_ + page;
    void* base = mmap(nullptr, mapped_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    require(base != MAP_FAILED, "mmap of a guarded array");
    base_ = static_cast<unsigned char*>(base);
    require(mprotect(base_ + dataPages_, page, PROT_NONE) == 0, "mprotect of the guard page");
    data_ = reinterpret_cast<T*>(base_ + dataPages_ - bytes);
  }
  ~GuardedArray() { munmap(base_, mapped_); }
  GuardedArray(const GuardedArray&) = delete;
  GuardedArray& operator=(const GuardedArray&) = delete;

  T* data() { return data_; }
  T& operator[](std::size_t i) { return data_[i]; }
  std::size_t size() const { return count_; }

 private:
  std::size_t count_;
  std::size_t dataPages_ = 0;
  std::size_t mapped_ = 0;
  unsigned char* base_ = nullptr;
  T* data_ = nullptr;
};

// Reads the fuzzer's bytes in order; past the end it gives zero bytes. Doubles are taken as
// raw bit patterns, so every double (NaN, infinities, subnormals) can be reached and a seed
// can state any value exactly.
class Reader {
 public:
  Reader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  std::uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
  double rawDouble() {
    std::uint64_t bits = 0;
    for (int i = 0; i < 8; ++i) {
      bits |= static_cast<std::uint64_t>(byte()) << (8 * i);
    }
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
  }
  std::int32_t rawInt() {
    std::uint32_t bits = 0;
    for (int i = 0; i < 4; ++i) {
      bits |= static_cast<std::uint32_t>(byte()) << (8 * i);
    }
    std::int32_t value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

// Wall time of a call, checked against a bound; the drivers run under the sanitizers and
// libFuzzer's instrumentation, several at a time, so the bounds are generous multiples of
// what the work allowed for (a few hundred host calls) takes.
class CallTimer {
 public:
  CallTimer() : start_(std::chrono::steady_clock::now()) {}
  double seconds() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
  }

 private:
  std::chrono::steady_clock::time_point start_;
};

// The libraries print nothing. The first use sends standard output (libFuzzer reports on
// standard error) to an anonymous file; check() fails once anything has been written to it,
// by a library or by the host functions it calls.
class QuietStdout {
 public:
  // Forgets what earlier inputs printed, so that a report names the input that printed.
  static void clear() {
    const int fd = descriptor();
    std::fflush(stdout);
    require(ftruncate(fd, 0) == 0 && lseek(fd, 0, SEEK_SET) == 0, "clearing captured output");
  }
  static void check(const char* what) {
    const int fd = descriptor();
    std::fflush(stdout);
    struct stat st;
    require(fstat(fd, &st) == 0, "fstat of the captured standard output");
    if (st.st_size > 0) {
      char text[400] = {};
      const ssize_t got = pread(fd, text, sizeof text - 1, 0);
      std::fprintf(stderr, "printed: %.*s\n", got > 0 ? static_cast<int>(got) : 0, text);
      broken(what);
    }
  }

 private:
  static int descriptor() {
    static const int fd = start();
    return fd;
  }
  static int start() {
    std::fflush(stdout);
    const int fd = memfd_create("betaplan-stdout", 0);
    require(fd >= 0 && dup2(fd, STDOUT_FILENO) >= 0, "capture of standard output");
    return fd;
  }
};

inline bool bitsEqual(double a, double b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

inline bool finitePositive(double x) {
  return x > 0.0 && std::isfinite(x);
}

inline bool inUnitInterval(double x) {
  return x >= 0.0 && x <= 1.0;
}

}  // namespace betaplan::fuzz

#endif
