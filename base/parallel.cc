#include "base/parallel.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace vrl {

int thread_count(int threads) {
  if (threads > 0) return threads;
  return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
}

void share_out(int threads, long jobs, long chunk, const std::function<ChunkWork()>& make_worker,
               const std::function<void()>& poll) {
  if (jobs <= 0) return;
  chunk = std::max(1L, chunk);
  const long chunks = (jobs + chunk - 1) / chunk;
  threads = static_cast<int>(std::clamp<long>(threads, 1, chunks));
  std::atomic<long> next{0};
  std::mutex mutex;
  std::condition_variable finished;
  int running = threads;
  std::exception_ptr fault;
  const auto work = [&] {
    try {
      const ChunkWork worker = make_worker();
      while (true) {
        const long first = next.fetch_add(chunk);
        if (first >= jobs) break;
        worker(first, std::min(jobs, first + chunk));
      }
    } catch (...) {
      next.store(jobs);
      const std::lock_guard<std::mutex> lock(mutex);
      if (!fault) fault = std::current_exception();
    }
    const std::lock_guard<std::mutex> lock(mutex);
    if (--running == 0) finished.notify_all();
  };
  std::vector<std::thread> pool;
  pool.reserve(static_cast<std::size_t>(threads));
  for (int t = 0; t < threads; ++t) {
    try {
      pool.emplace_back(work);
    } catch (const std::system_error&) {
      // The system gives no more threads (a limit on processes, say): the
      // ones started share the jobs out, and with none the caller does
      // them all.
      const std::lock_guard<std::mutex> lock(mutex);
      running -= threads - t;
      break;
    }
  }
  if (pool.empty()) {
    running = 1;
    work();
  }
  {
    std::unique_lock<std::mutex> lock(mutex);
    while (!finished.wait_for(lock, std::chrono::milliseconds(100), [&] { return running == 0; })) {
      if (!poll) continue;
      lock.unlock();
      std::exception_ptr polled;
      try {
        poll();
      } catch (...) {
        polled = std::current_exception();
        next.store(jobs);
      }
      lock.lock();
      if (polled && !fault) fault = polled;
    }
  }
  for (std::thread& t : pool) t.join();
  if (fault) std::rethrow_exception(fault);
}

}  // namespace vrl
