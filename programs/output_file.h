// Putting the programs' output files in place safely: never over the
// description they came from, and all or nothing. A file is first written
// whole into a temporary file of an unpredictable name, created exclusively
// (never through a link planted there) in the folder of its final name,
// then renamed over that name, so that a failed or interrupted run leaves
// no half-written output. Several files are put in place together: an older
// file of a final name is kept under a hidden backup name until every file
// is in, and put back when one of them fails. A final name that is not a
// regular file (a FIFO, a terminal, /dev/null, a pipe reached as
// /dev/stdout or /dev/fd/N) is written into directly, never replaced.
// The process-wide helpers (start_process, write_standard_output, ...)
// are programs/process.h's, included here for the programs' mains.
#ifndef VRL_PROGRAMS_OUTPUT_FILE_H_
#define VRL_PROGRAMS_OUTPUT_FILE_H_

#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "programs/process.h"

namespace vrl {

// True when a and b name the same file: the same path, or one file reached
// through a symbolic or a hard link. Paths that do not exist (yet) are the
// same when they name one place once made absolute, "." and ".." resolved
// and a symbolic link at the last part followed, dangling or not.
bool same_file(const std::filesystem::path& a, const std::filesystem::path& b);

// One output on its way, put in place by commit_files. A regular file (or
// a name not there yet) is staged: a temporary file is created beside it
// at construction, and write fills it. When the name is a symbolic link,
// the link is kept: the file it leads to is the one replaced. Any other
// kind of file is not staged: write keeps the bytes and the commit writes
// them into it as a shell redirection would.
//
// The temporary file is locked (flock) for the object's lifetime, so that
// a run cleaning up after stopped runs (write_files_together) leaves it.
// Until the commit has succeeded the final name is left as it was; the
// destructor removes a temporary file that was not committed, and so do
// SIGINT, SIGTERM, SIGHUP and SIGQUIT, which also put back the older files
// of a commit under way, before the process ends as the signal would have
// ended it. At most kMaxStaged files are staged at once.
//
// Failures throw Error (kind kFile) whose stream is the path as given,
// for instance "out.json: cannot create (Permission denied)".
class StagedFile {
 public:
  static constexpr int kMaxStaged = 8;

  // Creates the temporary file: with the permission bits, and where the
  // system allows it the owner and group, of the regular file it is to
  // replace; for a name not there yet, mode 0666 less the umask. A
  // directory at path is refused by the commit, whose rename fails (EISDIR).
  explicit StagedFile(std::filesystem::path path);
  ~StagedFile();
  StagedFile(const StagedFile&) = delete;
  StagedFile& operator=(const StagedFile&) = delete;

  // Writes every byte and closes the temporary file. Called once.
  void write(std::string_view bytes);

  // commit_files of this file alone.
  void commit();

  const std::filesystem::path& path() const { return path_; }

  // False when the final name is written into directly.
  bool staged() const { return staged_; }

 private:
  friend void commit_files(std::span<StagedFile* const> files);

  std::filesystem::path path_;  // as given, for the messages
  int slot_ = -1;               // the signal handler's entry; -1: written directly
  int fd_ = -1;
  int lock_fd_ = -1;  // holds the temporary file's lock (flock) until the object ends
  bool staged_ = false;
  bool append_ = false;  // a direct write to a regular file (/dev/stdout redirected to one) appends
  bool written_ = false;
  bool committed_ = false;
  std::string direct_bytes_;  // what a direct write puts in at the commit
};

// Puts every written file in place, all or nothing: the direct ones are
// written first (a FIFO waits here for its reader), then the staged ones
// are renamed over their names (an older file there kept under a backup
// name). A direct write that fails leaves every staged name as it was;
// when a rename fails, every staged name gets its older file back (or
// none, when there was none). The failure is thrown. What a direct write
// sent cannot be taken back.
void commit_files(std::span<StagedFile* const> files);

// A whole file through a StagedFile: created, written and committed.
void write_file_atomically(const std::filesystem::path& path, std::string_view bytes);

// One file of write_files_together: its name and all its bytes.
struct OutputText {
  std::filesystem::path path;
  std::string_view bytes;
};

// Each file staged and written whole (on the disk, for a regular file);
// then before_placing, when given, runs and the files that are not staged
// (FIFOs, devices, /dev/stdout) are written; then the staged ones are put
// in place together by commit_files, in the order given. What fails
// before that last step, before_placing included, leaves every final name
// as it was, and so does a cleanup signal.
//
// Runs that write into the same folders take turns: each holds an advisory
// lock (flock) on the folder of every staged output while it creates its
// temporary files, and again while it puts them in place; not while
// before_placing and the streams are written, so that a reader that never
// comes stalls only this run. On taking a folder's lock a run first deals
// with what runs stopped by SIGKILL (or a crash) left for its own outputs
// there, one line each on standard error (tell()): a temporary file no
// live run holds is removed, a backup beside a file in place is removed,
// and the newest backup of a file that is missing is put back.
void write_files_together(std::span<const OutputText> outputs, const std::function<void()>& before_placing = {});

}  // namespace vrl

#endif  // VRL_PROGRAMS_OUTPUT_FILE_H_
