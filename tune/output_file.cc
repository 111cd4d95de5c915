// The same-file test and the staged writing through a temporary file.
#include "tune/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>

#include "tune/tuning.h"

namespace fs = std::filesystem;

namespace vrl {

bool same_file(const fs::path& a, const fs::path& b) {
  if (a == b) return true;
  std::error_code ec;
  if (fs::equivalent(a, b, ec) && !ec) return true;
  // Neither needs to exist for two spellings of one place to be the same.
  const fs::path ca = fs::weakly_canonical(fs::absolute(a, ec), ec);
  if (ec) return false;
  const fs::path cb = fs::weakly_canonical(fs::absolute(b, ec), ec);
  if (ec) return false;
  return ca == cb;
}

namespace {

// The temporary files the signal handler removes, one per slot; an empty
// slot starts with '\0'. Slots are changed only while the cleanup signals
// are blocked, so the handler never sees half a name. A name that does not
// fit its slot is refused before the file is created (open would refuse
// it as well: it is longer than any path the system takes).
constexpr std::size_t kSlotSize = 4096;
char temporary_paths[StagedFile::kMaxStaged][kSlotSize];

constexpr int kCleanupSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

extern "C" void remove_temporaries_and_reraise(int signal_number) {
  for (auto& slot : temporary_paths) {
    if (slot[0] != '\0') ::unlink(slot);
  }
  std::signal(signal_number, SIG_DFL);
  std::raise(signal_number);
}

// Once per process: the handler for every cleanup signal that is not
// ignored (a signal the caller ignores, as nohup does SIGHUP, stays so).
void install_handlers() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  for (int s : kCleanupSignals) {
    struct sigaction previous {};
    if (sigaction(s, nullptr, &previous) != 0 || previous.sa_handler == SIG_IGN) continue;
    struct sigaction action {};
    action.sa_handler = remove_temporaries_and_reraise;
    sigemptyset(&action.sa_mask);
    for (int other : kCleanupSignals) sigaddset(&action.sa_mask, other);
    sigaction(s, &action, nullptr);
  }
}

class SignalsBlocked {
 public:
  SignalsBlocked() {
    sigset_t set;
    sigemptyset(&set);
    for (int s : kCleanupSignals) sigaddset(&set, s);
    sigprocmask(SIG_BLOCK, &set, &saved_);
  }
  ~SignalsBlocked() { sigprocmask(SIG_SETMASK, &saved_, nullptr); }
  SignalsBlocked(const SignalsBlocked&) = delete;
  SignalsBlocked& operator=(const SignalsBlocked&) = delete;

 private:
  sigset_t saved_;
};

std::string reason(int error) { return error != 0 ? std::strerror(error) : "unknown reason"; }

[[noreturn]] void fail(const fs::path& path, const std::string& what, int error) {
  throw TuneError(path.string() + ": " + what + " (" + reason(error) + ")");
}

void release_slot(int slot) {
  if (slot < 0) return;
  SignalsBlocked blocked;
  if (temporary_paths[slot][0] != '\0') ::unlink(temporary_paths[slot]);
  temporary_paths[slot][0] = '\0';
}

}  // namespace

StagedFile::StagedFile(fs::path path) : path_(std::move(path)) {
  std::error_code ec;
  if (path_.empty()) fail(path_, "cannot create", ENOENT);
  if (fs::is_directory(path_, ec)) fail(path_, "cannot create", EISDIR);
  install_handlers();
  const fs::path folder = path_.has_parent_path() ? path_.parent_path() : fs::path(".");
  const std::string stem = "." + path_.filename().string() + ".tmp" + std::to_string(::getpid()) + ".";
  static int counter = 0;
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string name = (folder / (stem + std::to_string(counter++))).string();
    if (name.size() >= kSlotSize) fail(path_, "cannot create", ENAMETOOLONG);
    SignalsBlocked blocked;
    int slot = 0;
    while (slot < kMaxStaged && temporary_paths[slot][0] != '\0') ++slot;
    if (slot == kMaxStaged) throw TuneError(path_.string() + ": cannot create (too many files at once)");
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    const int error = errno;
    if (fd >= 0) {
      std::memcpy(temporary_paths[slot], name.c_str(), name.size() + 1);
      slot_ = slot;
      fd_ = fd;
      return;
    }
    if (error != EEXIST) fail(path_, "cannot create", error);
  }
  fail(path_, "cannot create", EEXIST);
}

StagedFile::~StagedFile() {
  if (fd_ >= 0) ::close(fd_);
  release_slot(slot_);
}

void StagedFile::write(std::string_view bytes) {
  if (fd_ < 0) throw TuneError(path_.string() + ": internal error (written twice)");
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) fail(path_, "cannot be written completely", n < 0 ? errno : EIO);
    done += static_cast<std::size_t>(n);
  }
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) fail(path_, "cannot be written completely", errno);
  written_ = true;
}

void StagedFile::commit() {
  if (!written_ || slot_ < 0) throw TuneError(path_.string() + ": internal error (committed before written)");
  // Renamed with the signals blocked: a signal then finds either the
  // temporary file or the finished output, never a stale name.
  SignalsBlocked blocked;
  if (::rename(temporary_paths[slot_], path_.c_str()) != 0) fail(path_, "cannot create", errno);
  temporary_paths[slot_][0] = '\0';
  slot_ = -1;
}

void write_file_atomically(const fs::path& path, std::string_view bytes) {
  StagedFile file(path);
  file.write(bytes);
  file.commit();
}

}  // namespace vrl
