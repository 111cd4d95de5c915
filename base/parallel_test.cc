#include "base/parallel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

namespace vrl {
namespace {

// Every job done once, whatever the threads, the jobs and the chunk; one
// worker made per thread, on that thread.
TEST(ShareOut, EveryJobOnceWithAWorkerPerThread) {
  for (int threads : {1, 2, 7, 64}) {
    for (long jobs : {0L, 1L, 5L, 1000L}) {
      for (long chunk : {1L, 16L}) {
        SCOPED_TRACE(std::to_string(threads) + " threads, " + std::to_string(jobs) + " jobs, chunk " +
                     std::to_string(chunk));
        std::vector<std::atomic<int>> done(static_cast<std::size_t>(jobs));
        std::mutex mutex;
        std::set<std::thread::id> makers;
        int made = 0;
        share_out(threads, jobs, chunk, [&]() -> ChunkWork {
          const std::thread::id maker = std::this_thread::get_id();
          {
            const std::lock_guard<std::mutex> lock(mutex);
            makers.insert(maker);
            ++made;
          }
          return [&, maker](long first, long last) {
            EXPECT_EQ(std::this_thread::get_id(), maker);
            EXPECT_LE(last - first, chunk);
            for (long i = first; i < last; ++i) ++done[static_cast<std::size_t>(i)];
          };
        });
        for (long i = 0; i < jobs; ++i) EXPECT_EQ(done[static_cast<std::size_t>(i)].load(), 1) << "job " << i;
        EXPECT_EQ(makers.size(), static_cast<std::size_t>(made));
        EXPECT_LE(made, std::max(1L, std::min<long>(threads, (jobs + chunk - 1) / chunk)));
        EXPECT_NE(makers.count(std::this_thread::get_id()), 1u) << "the caller only waits";
      }
    }
  }
}

// A fault stops the others from taking more and reaches the caller after
// every thread has joined; so does a fault of the poll.
TEST(ShareOut, FirstFaultReachesTheCaller) {
  std::atomic<long> taken{0};
  EXPECT_THROW(share_out(4, 100000, 1,
                         [&]() -> ChunkWork {
                           return [&](long first, long) {
                             ++taken;
                             if (first == 10) throw std::runtime_error("job 10");
                             // Work enough that the other threads cannot take
                             // every job before the fault is seen (about 1.7 s
                             // of it in all): the test says the rest is not run.
                             std::this_thread::sleep_for(std::chrono::microseconds(50));
                           };
                         }),
               std::runtime_error);
  EXPECT_LT(taken.load(), 100000);
  std::atomic<long> after{0};
  EXPECT_THROW(share_out(
                   2, 1000, 1,
                   [&]() -> ChunkWork {
                     return [&](long, long) {
                       ++after;
                       std::this_thread::sleep_for(std::chrono::milliseconds(1));
                     };
                   },
                   [] { throw std::runtime_error("poll"); }),
               std::runtime_error);
  EXPECT_LT(after.load(), 1000);
}

TEST(ShareOut, PollWhileTheThreadsWork) {
  std::atomic<int> polls{0};
  share_out(
      2, 6, 1,
      []() -> ChunkWork { return [](long, long) { std::this_thread::sleep_for(std::chrono::milliseconds(120)); }; },
      [&] { ++polls; });
  EXPECT_GE(polls.load(), 1);
  EXPECT_EQ(thread_count(3), 3);
  EXPECT_GE(thread_count(0), 1);
}

}  // namespace
}  // namespace vrl
