// Helpers of the end-to-end tests: a whole file read or written as bytes.
#ifndef VRL_DRIVER_TEST_FILES_H_
#define VRL_DRIVER_TEST_FILES_H_

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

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

}  // namespace vrl

#endif  // VRL_DRIVER_TEST_FILES_H_
