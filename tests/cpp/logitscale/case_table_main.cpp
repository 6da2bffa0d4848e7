// Prints the case table of a built Lirbanet.so, loaded as a host loads it.
// Usage: lirbanet_case_table path/to/Lirbanet.so
#include <dlfcn.h>

#include <cstdio>

#include "case_table.h"

// Loads the library named by the single argument, looks up its two exports by name and hands them
// to printCaseTable. Wrong usage, a failed load or an absent export ends with status 2 before any
// table line is printed.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s path/to/Lirbanet.so\n", argv[0]);
    return 2;
  }
  // RTLD_NOW resolves the library's undefined functions here, so an unresolvable one fails the
  // load instead of stopping the table midway.
  void* library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    std::fprintf(stderr, "cannot load %s: %s\n", argv[1], dlerror());
    return 2;
  }
  using betaplan::testing::CaseTableInvLogit;
  using betaplan::testing::CaseTableQuenor;
  const auto quenor = reinterpret_cast<CaseTableQuenor>(dlsym(library, "Quenor"));
  const auto invLogit = reinterpret_cast<CaseTableInvLogit>(dlsym(library, "InvLogit"));
  if (quenor == nullptr || invLogit == nullptr) {
    std::fprintf(stderr, "%s lacks Quenor or InvLogit\n", argv[1]);
    return 2;
  }
  betaplan::testing::printCaseTable(quenor, invLogit);
  dlclose(library);
  return 0;
}
