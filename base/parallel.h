// Work shared out over threads: the jobs 0 to jobs - 1, taken a chunk at a
// time by whichever thread is free. Each thread first makes, on that
// thread, the worker it keeps from chunk to chunk (a run of its own, an
// objective) and then calls it with each chunk [first, last) it takes.
// Which thread takes which chunk varies from run to run, so a job must
// write its results to a place of its own; then the results are the same
// whatever the number of threads.
//
// While the threads work, the calling thread calls poll (if given) about
// every 100 ms, for a progress bar. The first exception any thread throws
// stops them all from taking more chunks and is thrown again from the
// caller once every thread has joined.
//
//   std::vector<float> out(n);
//   vrl::share_out(vrl::thread_count(0), n, 16, [&]() -> vrl::ChunkWork {
//     auto run = std::make_shared<vrl::Run>(prototype);
//     return [&, run](long first, long last) { for (long i = first; i < last; ++i) out[i] = ...; };
//   });
#ifndef VRL_ENGINE_PARALLEL_H_
#define VRL_ENGINE_PARALLEL_H_

#include <functional>

namespace vrl {

using ChunkWork = std::function<void(long first, long last)>;

// threads when it is positive, else every core (at least 1).
int thread_count(int threads);

// Runs the jobs on threads threads (at least 1, and no more than there are
// chunks; fewer when the system will not start so many, and the calling
// thread alone when it starts none); chunk >= 1.
void share_out(int threads, long jobs, long chunk, const std::function<ChunkWork()>& make_worker,
               const std::function<void()>& poll = {});

}  // namespace vrl

#endif  // VRL_ENGINE_PARALLEL_H_
