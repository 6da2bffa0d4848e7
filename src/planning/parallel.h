// Work shared among threads of the glue library: each index of a loop is done by one thread,
// and every result is written to its own place, so the results do not depend on how many
// threads there are. No thread calls R.
#ifndef BETAPLAN_PLANNING_PARALLEL_H
#define BETAPLAN_PLANNING_PARALLEL_H

#include <algorithm>
#include <cstddef>
#include <exception>
#include <thread>
#include <vector>

namespace betaplan::planning {

// Calls task(i, worker) for i = 0 .. count - 1, worker in 0 .. threads - 1, with the indices
// dealt out in contiguous blocks. The first exception of a worker is rethrown here.
template <class Task>
void parallelFor(std::size_t count, int threads, Task task) {
  const std::size_t workers =
      std::max<std::size_t>(1, std::min<std::size_t>(count, static_cast<std::size_t>(threads)));
  if (workers <= 1) {
    for (std::size_t i = 0; i < count; ++i) {
      task(i, 0);
    }
    return;
  }
  std::vector<std::exception_ptr> failure(workers);
  std::vector<std::thread> pool;
  pool.reserve(workers);
  for (std::size_t w = 0; w < workers; ++w) {
    pool.emplace_back([&, w] {
      try {
        const std::size_t begin = count * w / workers;
        const std::size_t end = count * (w + 1) / workers;
        for (std::size_t i = begin; i < end; ++i) {
          task(i, static_cast<int>(w));
        }
      } catch (...) {
        failure[w] = std::current_exception();
      }
    });
  }
  for (std::thread& t : pool) {
    t.join();
  }
  for (const std::exception_ptr& e : failure) {
    if (e) {
      std::rethrow_exception(e);
    }
  }
}

}  // namespace betaplan::planning

#endif
