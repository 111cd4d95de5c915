// Helpers of the tests that go over the bundled examples: their folders,
// in name order, and the description of one read as the library reads it.
#ifndef VRL_TESTING_EXAMPLES_H_
#define VRL_TESTING_EXAMPLES_H_

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <vector>

#include "vrl/description.h"

namespace vrl {

// The folders of examples/ (each with vrl.dat, vrl.out, console.txt and
// answer.txt).
inline std::vector<std::filesystem::path> example_folders() {
  std::vector<std::filesystem::path> dirs;
  for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(VRL_SOURCE_DIR) / "examples")) {
    if (entry.is_directory()) dirs.push_back(entry.path());
  }
  std::sort(dirs.begin(), dirs.end());
  return dirs;
}

// The description of an example folder, read from the file as a stream.
inline Description example_description(const std::filesystem::path& dir) {
  std::ifstream in(dir / "vrl.dat", std::ios::binary);
  return load_description(in, "vrl.dat");
}

}  // namespace vrl

#endif  // VRL_TESTING_EXAMPLES_H_
