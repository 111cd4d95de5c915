// Writing the tuner's files safely: never over the description they came
// from, and all or nothing. Each file is first written whole into a
// temporary file in the folder of its final name, then renamed over that
// name, so that a failed or interrupted run leaves no half-written output.
#ifndef VRL_TUNE_OUTPUT_FILE_H_
#define VRL_TUNE_OUTPUT_FILE_H_

#include <filesystem>
#include <string>
#include <string_view>

namespace vrl {

// True when a and b name the same file: the same path, or one file reached
// through a symbolic or a hard link. A path that does not exist is the
// same as another only when both name the same place.
bool same_file(const std::filesystem::path& a, const std::filesystem::path& b);

// One output on its way: created as a temporary file beside path, filled by
// write, and put in place by commit. Until commit succeeds path is left as
// it was; the destructor removes a temporary file that was not committed,
// and so do SIGINT, SIGTERM, SIGHUP and SIGQUIT, before the process ends as
// the signal would have ended it. At most kMaxStaged files are staged at
// once. Failures throw TuneError naming path and the reason.
class StagedFile {
 public:
  static constexpr int kMaxStaged = 4;

  // Creates the temporary file (mode 0666 less the umask).
  explicit StagedFile(std::filesystem::path path);
  ~StagedFile();
  StagedFile(const StagedFile&) = delete;
  StagedFile& operator=(const StagedFile&) = delete;

  // Writes every byte and closes the temporary file. Called once.
  void write(std::string_view bytes);

  // Renames the written temporary file over path.
  void commit();

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
  int slot_ = -1;  // the signal handler's entry for the temporary file
  int fd_ = -1;
  bool written_ = false;
};

// A whole file through a StagedFile: created, written and committed.
void write_file_atomically(const std::filesystem::path& path, std::string_view bytes);

}  // namespace vrl

#endif  // VRL_TUNE_OUTPUT_FILE_H_
