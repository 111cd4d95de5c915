// A progress bar on standard error for the long runs of the programs:
// shown only on a terminal and only once the run has lasted a second, with
// the work done, its rate and the time left, and wiped when the work ends
// (or when the bar goes, so that a run that fails leaves none before its
// error line).
//
//   ProgressBar bar("vrl-finger", !quiet && isatty(STDERR_FILENO) == 1);
//   settings.progress = [&bar](long done, long total) { bar(done, total); };
#ifndef VRL_PROGRAMS_PROGRESS_BAR_H_
#define VRL_PROGRAMS_PROGRESS_BAR_H_

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <iostream>
#include <string>
#include <utility>

namespace vrl {

class ProgressBar {
 public:
  // The seconds since the bar was made.
  using Clock = std::function<double()>;

  // what: the word after the count ("instruments"); empty, none. The bar
  // goes to out, timed by clock (by default standard error, timed by the
  // steady clock from now).
  ProgressBar(std::string program, bool terminal, std::string what = {}, std::ostream& out = std::cerr,
              Clock clock = {})
      : program_(std::move(program)),
        what_(what.empty() ? "" : " " + what),
        terminal_(terminal),
        out_(out),
        clock_(clock ? std::move(clock) : steady_seconds()) {}
  ProgressBar(const ProgressBar&) = delete;
  ProgressBar& operator=(const ProgressBar&) = delete;
  ~ProgressBar() { wipe(); }

  void operator()(long done, long total) {
    if (!terminal_) return;
    if (done >= total) {
      wipe();
      return;
    }
    const double seconds = clock_();
    if (seconds < 1.0) return;
    const double rate = static_cast<double>(done) / seconds;
    const double left = rate > 0.0 ? static_cast<double>(total - done) / rate : 0.0;
    const long filled = 30 * done / std::max(total, 1L);
    const std::string line = program_ + ": [" + std::string(static_cast<std::size_t>(filled), '#') +
                             std::string(static_cast<std::size_t>(30 - filled), '.') + "] " + std::to_string(done) +
                             "/" + std::to_string(total) + what_ + ", " + std::to_string(static_cast<long>(rate)) +
                             " per s, " + std::to_string(static_cast<long>(std::ceil(left))) + " s left";
    width_ = std::max(width_, line.size());
    out_ << "\r" << line << std::string(width_ - line.size(), ' ') << std::flush;
    shown_ = true;
  }

 private:
  void wipe() {
    if (shown_) out_ << "\r" << std::string(width_, ' ') << "\r" << std::flush;
    shown_ = false;
  }

  static Clock steady_seconds() {
    const auto start = std::chrono::steady_clock::now();
    return [start] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(); };
  }

  std::string program_;
  std::string what_;
  bool terminal_;
  std::ostream& out_;
  Clock clock_;
  bool shown_ = false;
  std::size_t width_ = 0;
};

}  // namespace vrl

#endif  // VRL_PROGRAMS_PROGRESS_BAR_H_
