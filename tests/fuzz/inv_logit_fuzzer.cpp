// InvLogit and main of Lirbanet.so. Contract checked: InvLogit(x) lies in [0, 1], is NaN
// exactly for a NaN x, and never decreases (checked against x's neighbour towards +inf);
// main does nothing.
#include <dlfcn.h>

#include <cmath>
#include <cstdint>

#include "Lirbanet.h"
#include "fuzz_support.h"

using namespace betaplan::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Reader in(data, size);
  QuietStdout::clear();
  const double x = in.rawDouble();
  const double y = InvLogit(x);
  QuietStdout::check("prints nothing");
  if (std::isnan(x)) {
    require(std::isnan(y), "InvLogit(NaN) is NaN");
  } else {
    require(inUnitInterval(y), "InvLogit in [0, 1]");
    require(InvLogit(std::nextafter(x, INFINITY)) >= y, "InvLogit never decreases");
  }
  if (in.byte() == 0x4d) {
    static void* library = dlopen(LIRBANET_LIBRARY_PATH, RTLD_NOW | RTLD_NOLOAD);
    require(library != nullptr, "Lirbanet.so is loaded");
    const auto libraryMain = reinterpret_cast<int (*)()>(dlsym(library, "main"));
    require(libraryMain != nullptr, "Lirbanet.so exports main");
    libraryMain();
  }
  return 0;
}
