// The same-file test, the staged and the direct writing of the output
// files, their commit all or nothing, the files put back on a cleanup
// signal (the signals themselves are programs/process.cc's), and what runs
// stopped by a signal that cannot be caught left, cleaned up by the next.
#include "programs/output_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/errors.h"
#include "programs/process.h"

namespace fs = std::filesystem;

namespace vrl {

namespace {

// Where a name leads once the symbolic links at its last part are followed
// (at most 40 of them, as the system follows): the file a write replaces.
// through_proc is set when a link on the way is one of the system's links
// to an open file (/dev/stdout, /dev/fd/N, /proc/self/fd/N): that file is
// written through the link, the walk stops there.
struct Resolved {
  fs::path target;
  bool through_proc = false;
  bool loop = false;  // still a link after 40 of them: a shell's redirection fails (ELOOP)
};

bool under_proc(const fs::path& folder) {
  std::error_code ec;
  const std::string real = fs::canonical(folder.empty() ? fs::path(".") : folder, ec).string();
  return !ec && real.rfind("/proc/", 0) == 0;
}

Resolved resolve_links(const fs::path& path) {
  Resolved r{path};
  for (int hop = 0;; ++hop) {
    struct stat st {};
    if (::lstat(r.target.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) break;
    if (hop == 40) {
      r.loop = true;
      break;
    }
    if (under_proc(r.target.parent_path())) {
      r.through_proc = true;
      break;
    }
    std::error_code ec;
    const fs::path link = fs::read_symlink(r.target, ec);
    if (ec) break;
    r.target = link.is_absolute() ? link : r.target.parent_path() / link;
  }
  return r;
}

}  // namespace

bool same_file(const fs::path& a, const fs::path& b) {
  if (a == b) return true;
  std::error_code ec;
  if (fs::equivalent(a, b, ec) && !ec) return true;
  // Neither needs to exist for two spellings of one place to be the same.
  // The paths are made absolute first: weakly_canonical leaves a relative
  // name none of whose parts exists as it is, so "vrl.out" and "./vrl.out"
  // would otherwise differ. A dangling link leads to the name it holds.
  const auto place = [&ec](const fs::path& p) {
    const fs::path absolute = fs::absolute(resolve_links(p).target, ec);
    return ec ? absolute : fs::weakly_canonical(absolute, ec);
  };
  const fs::path ca = place(a);
  if (ec) return false;
  const fs::path cb = place(b);
  return !ec && ca == cb;
}

namespace {

// The files of the commits under way, one per slot, as the signal handler
// needs them: the temporary file, the backup of the older file (empty when
// none was made) and the final name the temporary file goes to. Slots are
// changed only while the cleanup signals are blocked, so the handler never
// sees half a name. A name that does not fit its slot is refused before
// the file is created (open would refuse it as well: it is longer than any
// path the system takes).
constexpr std::size_t kSlotSize = 4096;

enum SlotState : int {
  kFree = 0,
  kStaged,  // the temporary file exists, the final name is as it was
  kPlaced,  // the temporary file has been renamed over the final name
};

struct Slot {
  char temporary[kSlotSize];
  char backup[kSlotSize];
  char final_name[kSlotSize];
  volatile std::sig_atomic_t state;
};
Slot slots[StagedFile::kMaxStaged];

// The final name of a slot as it was before the commit, and the slot freed.
// Only calls that are safe in a signal handler. A backup made as a hard
// link is the older file itself: renaming it over a final name that still
// is that file does nothing, so the backup name is unlinked after.
void put_back(Slot& s) {
  if (s.state == kStaged) ::unlink(s.temporary);
  if (s.backup[0] != '\0') {
    ::rename(s.backup, s.final_name);
    ::unlink(s.backup);
  } else if (s.state == kPlaced) {
    ::unlink(s.final_name);
  }
  s.state = kFree;
  s.temporary[0] = s.backup[0] = s.final_name[0] = '\0';
}

extern "C" void put_back_and_reraise(int signal_number) {
  for (Slot& s : slots) {
    if (s.state != kFree) put_back(s);
  }
  std::signal(signal_number, SIG_DFL);
  std::raise(signal_number);
}

[[noreturn]] void fail(const fs::path& path, const std::string& what, int error) {
  throw Error(Fault::kFile, path.string(), 0, what + " (" + system_reason(error) + ")");
}

// A hidden name beside target that no one can plant a link at in advance:
// ".NAME.<16 hex digits>.SUFFIX", NAME cut to its first 100 bytes so that
// the name stays within the system's limit for one part of a path.
std::string hidden_name(const fs::path& target, const char* suffix) {
  const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
  static const char kHex[] = "0123456789abcdef";
  std::string random(16, '0');
  std::uint64_t bits = unpredictable();
  for (char& c : random) {
    c = kHex[bits & 15];
    bits >>= 4;
  }
  const std::string name = target.filename().string().substr(0, 100);
  return (folder / ("." + name + "." + random + "." + suffix)).string();
}

bool fits(const std::string& name) { return name.size() < kSlotSize; }

void copy_into(char* slot_name, const std::string& name) { std::memcpy(slot_name, name.c_str(), name.size() + 1); }

// Keeps the older regular file at the slot's final name under a backup
// name: a hard link, so that the final name never goes missing; where the
// file system has none, the older file is renamed away instead. REQUIRES:
// the cleanup signals blocked.
void keep_backup(Slot& s, const fs::path& path) {
  // Another program (or another run) may remove or replace the final name
  // or take the backup name between two of these steps: ENOENT and EEXIST
  // start the step again from the name as it then is.
  for (int attempt = 0; attempt < 100; ++attempt) {
    struct stat st {};
    if (::lstat(s.final_name, &st) != 0 || !S_ISREG(st.st_mode)) return;
    const std::string backup = hidden_name(s.final_name, "old");
    if (!fits(backup)) fail(path, "cannot create", ENAMETOOLONG);
    if (::link(s.final_name, backup.c_str()) == 0) {
      copy_into(s.backup, backup);
      return;
    }
    const int error = errno;
    if (error == EEXIST || error == ENOENT) continue;
    if (error != EPERM && error != EOPNOTSUPP && error != EMLINK && error != EXDEV) fail(path, "cannot create", error);
    struct stat taken {};
    if (::lstat(backup.c_str(), &taken) == 0) continue;
    if (::rename(s.final_name, backup.c_str()) != 0) {
      if (errno == ENOENT) continue;
      fail(path, "cannot create", errno);
    }
    copy_into(s.backup, backup);
    return;
  }
  fail(path, "cannot create", EEXIST);
}

// The folder a final name is in, "." for a bare name.
fs::path folder_of(const fs::path& name) { return name.has_parent_path() ? name.parent_path() : fs::path("."); }

// The folders' entries made durable: after a rename, the new name reaches
// the disk only once its folder is synced. The first failure is thrown;
// path names the output in the message.
void sync_folders(std::span<StagedFile* const> files, const std::vector<fs::path>& folders) {
  std::vector<fs::path> done;
  for (std::size_t i = 0; i < folders.size(); ++i) {
    if (folders[i].empty() || std::find(done.begin(), done.end(), folders[i]) != done.end()) continue;
    done.push_back(folders[i]);
    const int fd = ::open(folders[i].c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) fail(files[i]->path(), "cannot be made durable", errno);
    const bool synced = ::fsync(fd) == 0;
    const int error = errno;
    ::close(fd);
    if (!synced) fail(files[i]->path(), "cannot be made durable", error);
  }
}

// The temporary file that is to replace an older regular file takes that
// file's permission bits (set-ID and sticky bits included) and, where the
// system lets it, its owner and group: only root may give a file to another
// user, and a member of the file's group may give it that group. Neither
// failing is a fault: the file then stays the runner's, as a new file would
// be, and keeps the 0600 it was created with (a file system without owners
// or permission bits refuses both). The owner comes first, since a change
// of owner clears the set-ID bits.
void take_mode_and_owner(int fd, const struct stat& older) {
  struct stat own {};
  if (::fstat(fd, &own) == 0 && (own.st_uid != older.st_uid || own.st_gid != older.st_gid)) {
    const bool given = ::fchown(fd, older.st_uid, older.st_gid) == 0 ||
                       (own.st_gid != older.st_gid && ::fchown(fd, static_cast<uid_t>(-1), older.st_gid) == 0);
    static_cast<void>(given);
  }
  static_cast<void>(::fchmod(fd, older.st_mode & 07777));
}

}  // namespace

StagedFile::StagedFile(fs::path path) : path_(std::move(path)) {
  if (path_.empty()) fail(path_, "cannot create", ENOENT);
  const Resolved resolved = resolve_links(path_);
  if (resolved.loop) fail(path_, "cannot create", ELOOP);
  struct stat st {};
  const bool exists = ::stat(resolved.target.c_str(), &st) == 0;
  // A directory is refused here, before anything is put in place (and
  // before a program writes its standard output).
  if (!resolved.through_proc && exists && S_ISDIR(st.st_mode)) fail(path_, "cannot create", EISDIR);
  if (resolved.through_proc || (exists && !S_ISREG(st.st_mode))) {
    // Not a file the run may replace: the bytes go into it at the commit.
    append_ = exists && S_ISREG(st.st_mode);
    return;
  }
  // A file that replaces an older one is created 0600 and given the older
  // file's mode before a byte is written, so that no one the older file
  // kept out can open it meanwhile; a new file is 0666 less the umask.
  const bool replaces = exists && S_ISREG(st.st_mode);
  const std::string target = resolved.target.string();
  if (!fits(target)) fail(path_, "cannot create", ENAMETOOLONG);
  install_cleanup_handler(put_back_and_reraise);
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string name = hidden_name(resolved.target, "tmp");
    if (!fits(name)) fail(path_, "cannot create", ENAMETOOLONG);
    CleanupSignalsBlocked blocked;
    int slot = 0;
    while (slot < kMaxStaged && slots[slot].state != kFree) ++slot;
    if (slot == kMaxStaged)
      throw Error(Fault::kFile, path_.string(), 0,
                  "cannot create (more than " + std::to_string(kMaxStaged) + " files at once)");
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, replaces ? 0600 : 0666);
    const int error = errno;
    if (fd >= 0) {
      // The temporary file's own lock, held through a second descriptor
      // until the object ends: a run that cleans up after stopped runs
      // removes only the temporary files it can lock, those whose writer is
      // gone. A fresh file's lock is free; a file system without locks
      // refuses it, and then no run takes one there.
      static_cast<void>(::flock(fd, LOCK_EX | LOCK_NB));
      const int lock_fd = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
      if (lock_fd < 0) {
        const int dup_error = errno;
        ::close(fd);
        ::unlink(name.c_str());
        fail(path_, "cannot create", dup_error);
      }
      if (replaces) take_mode_and_owner(fd, st);
      Slot& s = slots[slot];
      copy_into(s.temporary, name);
      copy_into(s.final_name, target);
      s.backup[0] = '\0';
      s.state = kStaged;
      slot_ = slot;
      fd_ = fd;
      lock_fd_ = lock_fd;
      staged_ = true;
      return;
    }
    if (error != EEXIST) fail(path_, "cannot create", error);
  }
  fail(path_, "cannot create", EEXIST);
}

StagedFile::~StagedFile() {
  if (fd_ >= 0) ::close(fd_);
  if (slot_ >= 0) {
    CleanupSignalsBlocked blocked;
    put_back(slots[slot_]);
  }
  if (lock_fd_ >= 0) ::close(lock_fd_);
}

void StagedFile::write(std::string_view bytes) {
  if (written_) throw Error(Fault::kFile, path_.string(), 0, "internal error (written twice)");
  written_ = true;
  if (!staged_) {
    direct_bytes_ = bytes;
    return;
  }
  write_whole(fd_, bytes, path_.string());
  // On the disk before the rename: after a power cut the final name then
  // holds the older file or the whole new one, never an empty one.
  if (::fsync(fd_) != 0) fail(path_, "cannot be written completely", errno);
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) fail(path_, "cannot be written completely", errno);
}

void StagedFile::commit() {
  StagedFile* const one[] = {this};
  commit_files(one);
}

void commit_files(std::span<StagedFile* const> files) {
  for (const StagedFile* f : files) {
    if (!f->written_ || f->committed_ || (f->staged_ && f->slot_ < 0)) {
      throw Error(Fault::kFile, f->path_.string(), 0, "internal error (not written, or committed twice)");
    }
  }
  for (StagedFile* f : files) f->committed_ = true;
  // The streams first, written into as a shell's redirection would, without
  // creating or truncating: a FIFO blocks here until it has a reader, and
  // nothing is in place yet that a failure or a signal would take back.
  for (StagedFile* f : files) {
    if (f->staged_) continue;
    const int fd = ::open(f->path_.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC | (f->append_ ? O_APPEND : 0));
    if (fd < 0) fail(f->path_, "cannot create", errno);
    try {
      write_whole(fd, f->direct_bytes_, f->path_.string());
    } catch (...) {
      ::close(fd);
      throw;
    }
    if (::close(fd) != 0) fail(f->path_, "cannot be written completely", errno);
  }
  std::vector<fs::path> folders;  // of each staged file's final name, empty for a direct write
  for (const StagedFile* f : files) {
    folders.push_back(f->slot_ >= 0 ? folder_of(slots[f->slot_].final_name) : fs::path());
  }
  try {
    for (StagedFile* f : files) {
      if (f->slot_ < 0) continue;
      // With the signals blocked: a signal then finds each slot either
      // staged or placed, with its backup named, never in between.
      CleanupSignalsBlocked blocked;
      Slot& s = slots[f->slot_];
      keep_backup(s, f->path_);
      if (::rename(s.temporary, s.final_name) != 0) fail(f->path_, "cannot create", errno);
      s.state = kPlaced;
    }
    sync_folders(files, folders);
  } catch (...) {
    CleanupSignalsBlocked blocked;
    for (StagedFile* f : files) {
      if (f->slot_ < 0) continue;
      put_back(slots[f->slot_]);
      f->slot_ = -1;
    }
    throw;
  }
  // The older files let go. Until the first of them is gone every file can
  // still be put back: a backup that cannot be removed then is a failure
  // of the commit like any other. A later one can only be reported, with
  // the new files in place.
  CleanupSignalsBlocked blocked;
  bool let_go = false;
  std::optional<Error> left_behind;
  for (StagedFile* f : files) {
    if (f->slot_ < 0 || slots[f->slot_].backup[0] == '\0') continue;
    Slot& s = slots[f->slot_];
    if (::unlink(s.backup) == 0 || errno == ENOENT) {
      s.backup[0] = '\0';
      let_go = true;
      continue;
    }
    const int error = errno;
    const std::string backup = s.backup;
    if (!let_go) {
      for (StagedFile* g : files) {
        if (g->slot_ < 0) continue;
        put_back(slots[g->slot_]);
        g->slot_ = -1;
      }
      throw Error(Fault::kFile, f->path_.string(), 0,
                  "cannot be put in place: the older file's backup " + backup + " cannot be removed (" +
                      system_reason(error) + ")");
    }
    if (!left_behind) {
      left_behind =
          Error(Fault::kFile, f->path_.string(), 0,
                "the new file is in place, but the older one stays as " + backup + " (" + system_reason(error) + ")");
    }
  }
  for (StagedFile* f : files) {
    if (f->slot_ < 0) continue;
    Slot& s = slots[f->slot_];
    s.state = kFree;
    s.temporary[0] = s.backup[0] = s.final_name[0] = '\0';
    f->slot_ = -1;
  }
  if (left_behind) throw *left_behind;
}

void write_file_atomically(const fs::path& path, std::string_view bytes) {
  const OutputText one[] = {{path, bytes}};
  write_files_together(one);
}

namespace {

// Whether a directory entry is one of the hidden names beside a file whose
// name begins with prefix (".NAME."): prefix, 16 hexadecimal characters,
// ".tmp" or ".old". The suffix, or nothing.
std::optional<std::string> hidden_suffix(const std::string& entry, const std::string& prefix) {
  if (entry.size() != prefix.size() + 16 + 4 || entry.compare(0, prefix.size(), prefix) != 0) return std::nullopt;
  for (std::size_t i = prefix.size(); i < prefix.size() + 16; ++i) {
    const char c = entry[i];
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return std::nullopt;
  }
  const std::string suffix = entry.substr(prefix.size() + 16);
  if (suffix != ".tmp" && suffix != ".old") return std::nullopt;
  return suffix;
}

// What stopped runs left beside target, the file an output named shown
// replaces: REQUIRES the lock of target's folder, held since before any
// backup or temporary file of this run (write_files_together creates its
// temporary files under that lock too, so none is seen between its
// creation and its own lock). Each step is told on standard error (tell()).
//
// A temporary file whose own lock can be taken has no writer any more (a
// writer holds it from the creation to its end): it is removed; one still
// locked belongs to a run under way and is left. A backup exists only
// while a run holding the folder's lock puts its files in place, so with
// the lock every backup is a stopped run's: beside a file in place it is
// removed; when the file is missing, the newest backup (by modification
// time) is put back and any other removed. Only regular files are touched,
// never a link. A name of 100 bytes or more (hidden names keep its first
// 100) shares its hidden names with every longer name that begins with the
// same bytes: a backup is then removed only when it is the file in place
// itself (a hard link), and none is put back.
void clean_up_after_stopped_runs(const fs::path& shown, const fs::path& target) {
  const fs::path folder = folder_of(target);
  const std::string name = target.filename().string();
  if (name.empty()) return;
  const bool cut = name.size() >= 100;  // another name's hidden names may begin as its own
  const std::string prefix = "." + name.substr(0, 100) + ".";
  std::vector<std::string> temporaries, backups;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string entry = it->path().filename().string();
    const std::optional<std::string> suffix = hidden_suffix(entry, prefix);
    if (!suffix) continue;
    (*suffix == ".tmp" ? temporaries : backups).push_back(entry);
  }
  std::sort(temporaries.begin(), temporaries.end());
  std::sort(backups.begin(), backups.end());
  const std::string told = shown.string() + ": ";
  for (const std::string& entry : temporaries) {
    const fs::path path = folder / entry;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
        ::unlink(path.c_str()) == 0) {
      tell(told + "removed " + entry + ", an unfinished copy left beside it by a run that was stopped");
    }
    ::close(fd);
  }
  struct Backup {
    std::string entry;
    struct stat st;
  };
  std::vector<Backup> found;
  for (const std::string& entry : backups) {
    struct stat st {};
    if (::lstat((folder / entry).c_str(), &st) == 0 && S_ISREG(st.st_mode)) found.push_back({entry, st});
  }
  if (found.empty()) return;
  struct stat in_place {};
  const bool present = ::lstat(target.c_str(), &in_place) == 0;
  if (!present && !cut) {
    // The newest goes back, without replacing a file that appeared meanwhile.
    const auto newest = std::max_element(found.begin(), found.end(), [](const Backup& a, const Backup& b) {
      const auto ta = std::make_pair(a.st.st_mtim.tv_sec, a.st.st_mtim.tv_nsec);
      const auto tb = std::make_pair(b.st.st_mtim.tv_sec, b.st.st_mtim.tv_nsec);
      return ta != tb ? ta < tb : a.entry < b.entry;
    });
    const fs::path from = folder / newest->entry;
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0 ||
        (errno == EINVAL && ::rename(from.c_str(), target.c_str()) == 0)) {
      tell(told + "put back from " + newest->entry + ", where a run that was stopped had left it");
      found.erase(newest);
    } else {
      return;
    }
  } else if (!present) {
    return;
  }
  if (::lstat(target.c_str(), &in_place) != 0) return;
  for (const Backup& b : found) {
    if (cut && (b.st.st_dev != in_place.st_dev || b.st.st_ino != in_place.st_ino)) continue;
    if (::unlink((folder / b.entry).c_str()) == 0) {
      tell(told + "removed " + b.entry + ", an older copy left beside it by a run that was stopped");
    }
  }
}

// Runs that write the same outputs take turns: each holds an exclusive
// advisory lock (flock) on the folder of every output it stages while it
// creates its temporary files, and again while it puts them in place,
// until the last older file is let go, so that the set of files one run
// leaves is that run's whole set. The lock is on the folder itself, not on
// a lock file beside the output, so that nothing is ever left behind; the
// price is that runs writing different names in one folder take turns
// too. The folders are locked in the order of their device and inode
// numbers, so that two runs never wait for each other. A FIFO, a device or
// an open file reached through /proc takes no lock; a folder that cannot
// be opened takes none either (the temporary file then fails with the
// reason), nor does one whose file system has no locks.
class FolderLocks {
 public:
  // With clean_up, each output in a folder whose lock was taken first gets
  // what stopped runs left for it dealt with (clean_up_after_stopped_runs).
  FolderLocks(std::span<const OutputText> outputs, bool clean_up) {
    struct Folder {
      dev_t device;
      ino_t inode;
      int fd;
    };
    struct Output {
      fs::path shown, target;
      dev_t device;
      ino_t inode;
    };
    std::vector<Folder> folders;
    std::vector<Output> staged;
    for (const OutputText& out : outputs) {
      const Resolved resolved = resolve_links(out.path);
      struct stat st {};
      if (resolved.through_proc || resolved.loop ||
          (::stat(resolved.target.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode))) {
        continue;
      }
      const int fd = ::open(folder_of(resolved.target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      if (fd < 0) continue;
      struct stat folder {};
      if (::fstat(fd, &folder) != 0) {
        ::close(fd);
        continue;
      }
      staged.push_back({out.path, resolved.target, folder.st_dev, folder.st_ino});
      const bool seen = std::any_of(folders.begin(), folders.end(), [&](const Folder& f) {
        return f.device == folder.st_dev && f.inode == folder.st_ino;
      });
      if (seen) {
        ::close(fd);
        continue;
      }
      folders.push_back({folder.st_dev, folder.st_ino, fd});
    }
    std::sort(folders.begin(), folders.end(), [](const Folder& a, const Folder& b) {
      return a.device != b.device ? a.device < b.device : a.inode < b.inode;
    });
    for (const Folder& f : folders) {
      fds_.push_back(f.fd);
      int locked;
      while ((locked = ::flock(f.fd, LOCK_EX)) != 0 && errno == EINTR) {
      }
      if (locked != 0 || !clean_up) continue;
      for (const Output& out : staged) {
        if (out.device == f.device && out.inode == f.inode) clean_up_after_stopped_runs(out.shown, out.target);
      }
    }
  }
  ~FolderLocks() {
    for (int fd : fds_) ::close(fd);  // the locks go with the descriptors
  }
  FolderLocks(const FolderLocks&) = delete;
  FolderLocks& operator=(const FolderLocks&) = delete;

 private:
  std::vector<int> fds_;
};

}  // namespace

void write_files_together(std::span<const OutputText> outputs, const std::function<void()>& before_placing) {
  std::vector<std::unique_ptr<StagedFile>> files;
  std::vector<StagedFile*> staged, streams;
  std::optional<FolderLocks> locks(std::in_place, outputs, true);
  for (const OutputText& out : outputs) {
    files.push_back(std::make_unique<StagedFile>(out.path));
    files.back()->write(out.bytes);
    (files.back()->staged() ? staged : streams).push_back(files.back().get());
  }
  // Standard output and the streams are written without the folders'
  // locks: a reader that never comes stalls this run alone. Every file is
  // then still as it was, so that a failure or a signal here takes nothing
  // back; the temporary files keep their own locks meanwhile.
  if (before_placing || !streams.empty()) {
    locks.reset();
    if (before_placing) before_placing();
    commit_files(streams);
    locks.emplace(outputs, false);
  }
  commit_files(staged);
}

}  // namespace vrl
