// The process-wide helpers every program starts with and writes through:
// the standard streams held and written whole, the signals that end a run
// with its output files put back, and 64 bits no one outside can guess
// (for the hidden names of the staged files).
#ifndef VRL_PROGRAMS_PROCESS_H_
#define VRL_PROGRAMS_PROCESS_H_

#include <csignal>
#include <cstdint>
#include <string>
#include <string_view>

namespace vrl {

// A standard stream that the caller left closed would otherwise be taken by
// the first file opened, and the console would read or write that file.
// Such a descriptor is held by /dev/null opened the wrong way round, so
// that using it fails (EBADF) as it would have on the closed stream.
void hold_closed_standard_streams();

// The start of every program: the closed standard streams held as above; a
// file that reaches the size limit (SIGXFSZ) and a console piped into a
// program that has ended (SIGPIPE) made writes that fail and are reported,
// not signals that end the process with a file half written; the C++
// streams unsynchronised from C's, each with its own buffer; program ("vrl")
// the name tell() gives its lines.
void start_process(std::string_view program);

// A line for the person running the program, not a fault: "vrl: " and the
// line on standard error (made one line). Nothing in a process that was
// never started with a program's name (the Python module's).
void tell(const std::string& line);

// A message as one line: a line end inside it (from a file name given on
// the command line) becomes a space.
std::string one_line(std::string message);

// Writes every byte of bytes to the descriptor fd, again after a signal
// interrupted the write. Throws Error (kind kFile, stream as given, line 0)
// "cannot be written completely (<the system's reason>)".
void write_whole(int fd, std::string_view bytes, const std::string& stream);

// Writes bytes to standard output whole, after what std::cout holds, and
// flushes it: a program calls this for every text it sends there before it
// puts any file in place, so that a standard output that fails (a full
// disk, a pipe whose reader has gone) leaves every file as it was. Throws
// Error (kind kFile, stream "console") naming the reason, for instance
// "console: cannot be written completely (Broken pipe)".
void write_standard_output(std::string_view bytes);

// The signals after which a run puts back the files it was placing:
// SIGINT, SIGTERM, SIGHUP and SIGQUIT.
inline constexpr int kCleanupSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// Once per process (later calls do nothing): handler set for every cleanup
// signal that is not ignored (a signal the caller ignores, as nohup does
// SIGHUP, stays so), every cleanup signal blocked while it runs. handler
// must make only the calls that are safe in a signal handler.
void install_cleanup_handler(void (*handler)(int));

// The cleanup signals blocked for the object's lifetime, so that a handler
// never sees a table half changed; the former mask comes back at the end.
class CleanupSignalsBlocked {
 public:
  CleanupSignalsBlocked();
  ~CleanupSignalsBlocked();
  CleanupSignalsBlocked(const CleanupSignalsBlocked&) = delete;
  CleanupSignalsBlocked& operator=(const CleanupSignalsBlocked&) = delete;

 private:
  sigset_t saved_;
};

// 64 bits no one outside can guess: from the system's random source, or
// (where it has none) from the clock, the process and a counter mixed.
std::uint64_t unpredictable();

}  // namespace vrl

#endif  // VRL_PROGRAMS_PROCESS_H_
