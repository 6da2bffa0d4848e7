// Runs the case table on the library's own code, linked in, with every call it makes to the
// host's functions (exp and log of the runtime, the Beta and normal functions of the math
// library) either recorded to a tape with its arguments and result, or answered from a tape
// recorded by another build. Replayed in the 32-bit build from the 64-bit build's tape, the
// table must come out identical: the library's own arithmetic is then the same on both, and
// any difference left between the two plain builds lies in the host's functions. A call whose
// arguments differ from the tape's is where the library's own arithmetic diverged, and is
// reported as such.
//
// Recorded in both builds, the tapes also trace the as-built difference: every line of the
// table carries the number of host calls made before it, so `compare` can check that each
// library double that differs between the builds comes after a host call whose arguments or
// value differ.
// Usage: lirbanet_host_tape record|replay TAPE
//        lirbanet_host_tape compare THIS_TABLE THIS_TAPE PEER_TABLE PEER_TAPE
//
// Linked with --wrap for each host function, so that the library's calls reach the
// functions below first.
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "case_table.h"
#include "common/interval_walk.h"
#include "common/safeguarded_search.h"
#include "logitscale/interval_search.h"
#include "logitscale/inv_logit.h"

extern "C" {
double __real_exp(double x);
double __real_log(double x);
double __real__ZN8betaplan4host5pbetaEdddii(double x, double a, double b, int lower, int logP);
double __real__ZN8betaplan4host5qbetaEdddii(double p, double a, double b, int lower, int logP);
double __real__ZN8betaplan4host5dbetaEdddi(double x, double a, double b, int giveLog);
double __real__ZN8betaplan4host5qnormEdddii(double p, double mu, double sd, int lower, int logP);
}

namespace {

enum Function : std::uint32_t { kExp, kLog, kPbeta, kQbeta, kDbeta, kQnorm };
const char* const kNames[] = {"exp", "log", "pbeta", "qbeta", "dbeta", "qnorm"};

struct Call {
  std::uint32_t function;
  double args[3];
  std::int32_t flags[2];
  double result;
};

// The tape of this run of the program.
struct Tape {
  std::FILE* file = nullptr;
  bool recording = false;
  long calls = 0;
};
Tape tape;

std::uint64_t bitsOf(double x) {
  std::uint64_t bits;
  std::memcpy(&bits, &x, sizeof bits);
  return bits;
}

// Field by field, so that the layout is the same for 32-bit and 64-bit builds.
void writeCall(const Call& c) {
  std::fwrite(&c.function, sizeof c.function, 1, tape.file);
  std::fwrite(c.args, sizeof c.args[0], 3, tape.file);
  std::fwrite(c.flags, sizeof c.flags[0], 2, tape.file);
  std::fwrite(&c.result, sizeof c.result, 1, tape.file);
}

bool readCall(Call& c) {
  return std::fread(&c.function, sizeof c.function, 1, tape.file) == 1 &&
         std::fread(c.args, sizeof c.args[0], 3, tape.file) == 3 &&
         std::fread(c.flags, sizeof c.flags[0], 2, tape.file) == 2 &&
         std::fread(&c.result, sizeof c.result, 1, tape.file) == 1;
}

bool sameCall(const Call& x, const Call& y) {
  bool same = x.function == y.function && x.flags[0] == y.flags[0] && x.flags[1] == y.flags[1];
  for (int i = 0; i < 3; ++i) {
    same = same && bitsOf(x.args[i]) == bitsOf(y.args[i]);
  }
  return same;
}

void describe(const char* which, const Call& c) {
  std::fprintf(stderr, "  %s: %s(%a, %a, %a, %d, %d)\n", which, kNames[c.function % 6], c.args[0],
               c.args[1], c.args[2], c.flags[0], c.flags[1]);
}

template <class Real>
double through(Call call, Real real) {
  ++tape.calls;
  if (tape.recording) {
    call.result = real();
    writeCall(call);
    return call.result;
  }
  Call recorded{};
  if (!readCall(recorded) || !sameCall(call, recorded)) {
    std::fprintf(stderr, "the library's own arithmetic diverged at host call %ld:\n", tape.calls);
    describe("this build", call);
    describe("the tape  ", recorded);
    std::exit(3);
  }
  return recorded.result;
}

void quenor(const int* lengthMode, double* level, const int* count, const double* alpha,
            const double* beta, const double* tolerance, const int* wantEnds, double* result) {
  betaplan::walkIntervalRequest<betaplan::SafeguardedSearch<betaplan::LogitScaleEngine>>(
      lengthMode, level, count, alpha, beta, tolerance, wantEnds, result);
}

long hostCallsSoFar() {
  return tape.calls;
}

std::vector<Call> readTape(const char* path) {
  std::vector<Call> calls;
  tape.file = std::fopen(path, "rb");
  if (tape.file == nullptr) {
    std::fprintf(stderr, "cannot open %s\n", path);
    std::exit(2);
  }
  Call c{};
  while (readCall(c)) {
    calls.push_back(c);
  }
  std::fclose(tape.file);
  return calls;
}

std::vector<std::string> readLines(const char* path) {
  std::vector<std::string> lines;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    lines.push_back(line);
  }
  return lines;
}

// The number of host calls made before a table line (its " @N" suffix).
long callsBefore(const std::string& line) {
  const std::size_t at = line.rfind(" @");
  return at == std::string::npos ? 0 : std::atol(line.c_str() + at + 2);
}

std::string withoutCount(const std::string& line) {
  return line.substr(0, line.rfind(" @"));
}

// Whether the calls [begin, end) of one build and [peerBegin, peerEnd) of the other differ
// in number, or in any function, argument or value at the same place.
bool callsDiffer(const std::vector<Call>& mine, long begin, long end,
                 const std::vector<Call>& theirs, long peerBegin, long peerEnd) {
  if (end - begin != peerEnd - peerBegin || end > static_cast<long>(mine.size()) ||
      peerEnd > static_cast<long>(theirs.size())) {
    return true;
  }
  for (long k = 0; k < end - begin; ++k) {
    const Call& x = mine[begin + k];
    const Call& y = theirs[peerBegin + k];
    if (!sameCall(x, y) || bitsOf(x.result) != bitsOf(y.result)) {
      return true;
    }
  }
  return false;
}

// Every library double (an InvLogit or Quenor line) that differs between the two tables must
// come after a host call whose arguments or value differ, within the same request: the
// requests of the table are independent (each starts from its own level storage), so the
// host calls a request makes are those between the previous request's lines and its own.
int compare(char** paths) {
  const std::vector<std::string> mine = readLines(paths[0]);
  const std::vector<Call> myCalls = readTape(paths[1]);
  const std::vector<std::string> theirs = readLines(paths[2]);
  const std::vector<Call> theirCalls = readTape(paths[3]);
  if (mine.size() != theirs.size() || mine.size() < 2) {
    std::fprintf(stderr, "the tables differ in length: %zu vs %zu lines\n", mine.size(),
                 theirs.size());
    return 1;
  }
  long differing = 0;
  long untraced = 0;
  long tracedToTheirRequest = 0;
  long start = 0, peerStart = 0;        // first host call of the current request
  long previous = 0, peerPrevious = 0;  // host calls before the previous line
  for (std::size_t i = 1; i < mine.size(); ++i) {
    const long calls = callsBefore(mine[i]);
    const long peerCalls = callsBefore(theirs[i]);
    if (calls != previous || peerCalls != peerPrevious) {
      start = previous;  // a new request: its calls follow the previous line's
      peerStart = peerPrevious;
    }
    previous = calls;
    peerPrevious = peerCalls;
    const std::string value = withoutCount(mine[i]);
    if (value == withoutCount(theirs[i])) {
      continue;
    }
    const bool libraryDouble = value.rfind("InvLogit", 0) == 0 || value.rfind("Quenor", 0) == 0;
    if (!libraryDouble) {
      continue;  // a host function value of the table's own sample
    }
    ++differing;
    if (callsDiffer(myCalls, start, calls, theirCalls, peerStart, peerCalls)) {
      ++tracedToTheirRequest;
    } else {
      ++untraced;
      if (untraced <= 20) {
        std::fprintf(stderr, "differs with every host value of its request the same:\n  %s\n  %s\n",
                     mine[i].c_str(), theirs[i].c_str());
      }
    }
  }
  std::printf(
      "%s vs %s: %ld of %zu library doubles differ, %ld of them after a host value of "
      "their own request that differs, %ld without\n",
      mine[0].c_str(), theirs[0].c_str(), differing, mine.size() - 1, tracedToTheirRequest,
      untraced);
  return untraced == 0 ? 0 : 1;
}

}  // namespace

extern "C" {

double __wrap_exp(double x) {
  return through({kExp, {x, 0, 0}, {0, 0}, 0}, [&] { return __real_exp(x); });
}
double __wrap_log(double x) {
  return through({kLog, {x, 0, 0}, {0, 0}, 0}, [&] { return __real_log(x); });
}
double __wrap__ZN8betaplan4host5pbetaEdddii(double x, double a, double b, int lower, int logP) {
  return through({kPbeta, {x, a, b}, {lower, logP}, 0},
                 [&] { return __real__ZN8betaplan4host5pbetaEdddii(x, a, b, lower, logP); });
}
double __wrap__ZN8betaplan4host5qbetaEdddii(double p, double a, double b, int lower, int logP) {
  return through({kQbeta, {p, a, b}, {lower, logP}, 0},
                 [&] { return __real__ZN8betaplan4host5qbetaEdddii(p, a, b, lower, logP); });
}
double __wrap__ZN8betaplan4host5dbetaEdddi(double x, double a, double b, int giveLog) {
  return through({kDbeta, {x, a, b}, {giveLog, 0}, 0},
                 [&] { return __real__ZN8betaplan4host5dbetaEdddi(x, a, b, giveLog); });
}
double __wrap__ZN8betaplan4host5qnormEdddii(double p, double mu, double sd, int lower, int logP) {
  return through({kQnorm, {p, mu, sd}, {lower, logP}, 0},
                 [&] { return __real__ZN8betaplan4host5qnormEdddii(p, mu, sd, lower, logP); });
}

}  // extern "C"

int main(int argc, char** argv) {
  if (argc == 6 && std::strcmp(argv[1], "compare") == 0) {
    return compare(argv + 2);
  }
  const bool record = argc == 3 && std::strcmp(argv[1], "record") == 0;
  const bool replay = argc == 3 && std::strcmp(argv[1], "replay") == 0;
  if (!record && !replay) {
    std::fprintf(stderr, "usage: %s record|replay TAPE | compare TABLE TAPE PEER_TABLE PEER_TAPE\n",
                 argv[0]);
    return 2;
  }
  tape.recording = record;
  tape.file = std::fopen(argv[2], record ? "wb" : "rb");
  if (tape.file == nullptr) {
    std::fprintf(stderr, "cannot open %s\n", argv[2]);
    return 2;
  }
  betaplan::testing::printCaseTable(quenor, betaplan::invLogit, hostCallsSoFar);
  Call extra{};
  const bool leftOver = replay && readCall(extra);
  std::fclose(tape.file);
  if (leftOver) {
    std::fprintf(stderr, "the library made fewer host calls (%ld) than the tape holds\n",
                 tape.calls);
    return 3;
  }
  return 0;
}
