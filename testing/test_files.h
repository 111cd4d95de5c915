// Helpers of the end-to-end tests: a whole file read or written as bytes, a
// fresh working directory, and a program run in it.
#ifndef VRL_TESTING_TEST_FILES_H_
#define VRL_TESTING_TEST_FILES_H_

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace vrl {

// The bytes of a file; empty, with *exists false, when it cannot be opened.
inline std::string slurp(const std::filesystem::path& path, bool* exists = nullptr) {
  std::ifstream in(path, std::ios::binary);
  if (exists) *exists = static_cast<bool>(in);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

inline void spit(const std::filesystem::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

// The lines of a text, without their line ends; a last line without one
// counts.
inline std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// A directory of its own for one test, removed with the object.
class ScratchDir {
 public:
  explicit ScratchDir(const std::string& name)
      : path_(std::filesystem::temp_directory_path() / (name + "_" + std::to_string(::getpid()))) {
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~ScratchDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

  // The names in the directory, sorted.
  std::vector<std::string> names() const {
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(path_))
      found.push_back(entry.path().filename().string());
    std::sort(found.begin(), found.end());
    return found;
  }

 private:
  std::filesystem::path path_;
};

// What a program run left: its exit status and its two output streams.
struct ProgramRun {
  int status = -1;
  std::string out, err;
};

// Runs program with the arguments (each quoted for the shell) in dir,
// standard input from the text stdin_text, outputs kept outside dir.
inline ProgramRun run_program(const std::string& program, const std::vector<std::string>& args,
                              const std::filesystem::path& dir, const std::string& stdin_text) {
  const std::filesystem::path io = dir.parent_path() / (dir.filename().string() + "_io");
  std::filesystem::create_directories(io);
  spit(io / "in", stdin_text);
  std::string command = "cd '" + dir.string() + "' && '" + program + "'";
  for (const std::string& a : args) {
    std::string quoted = "'";
    for (char c : a) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    command += " " + quoted + "'";
  }
  command += " < '" + (io / "in").string() + "' > '" + (io / "out").string() + "' 2> '" + (io / "err").string() +
             "'; echo $? > '" + (io / "status").string() + "'";
  ProgramRun run;
  if (std::system(command.c_str()) != 0) return run;
  run.status = std::stoi(slurp(io / "status"));
  run.out = slurp(io / "out");
  run.err = slurp(io / "err");
  std::filesystem::remove_all(io);
  return run;
}

}  // namespace vrl

#endif  // VRL_TESTING_TEST_FILES_H_
