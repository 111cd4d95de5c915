// The same-file test (spellings, symbolic and hard links) and the staged
// write: nothing at the final name until the commit, nothing left behind by
// a file that was not committed or could not be written.
#include "driver/output_file.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "driver/test_files.h"
#include "textio/errors.h"

namespace fs = std::filesystem;

namespace vrl {
namespace {

TEST(SameFile, SpellingsAndLinks) {
  ScratchDir dir("vrl_tune_same_file");
  spit(dir / "a.dat", "a\n");
  spit(dir / "b.dat", "a\n");
  fs::create_directories(dir / "sub");
  fs::create_symlink(dir / "a.dat", dir / "sym.dat");
  fs::create_hard_link(dir / "a.dat", dir / "hard.dat");
  const fs::path a = dir / "a.dat";
  struct Case {
    fs::path other;
    bool same;
  };
  const Case cases[] = {
      {a, true},
      {dir / "sub" / ".." / "a.dat", true},
      {dir / "." / "a.dat", true},
      {dir / "sym.dat", true},
      {dir / "hard.dat", true},
      {dir / "b.dat", false},  // same bytes, another file
      {dir / "missing.dat", false},
      {dir / "sub", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.other.string());
    EXPECT_EQ(same_file(a, c.other), c.same);
    EXPECT_EQ(same_file(c.other, a), c.same);
  }
  // Two spellings of a file that does not exist yet are one file.
  EXPECT_TRUE(same_file(dir / "new.dat", dir / "sub" / ".." / "new.dat"));
  EXPECT_FALSE(same_file(dir / "new.dat", dir / "other.dat"));
}

TEST(StagedFile, NothingAtTheNameUntilCommitted) {
  ScratchDir dir("vrl_tune_staged");
  spit(dir / "out.dat", "old\n");
  {
    StagedFile file(dir / "out.dat");
    EXPECT_EQ(dir.names().size(), 2u) << "the temporary file beside the output";
    file.write("new\n");
    EXPECT_EQ(slurp(dir / "out.dat"), "old\n");
    file.commit();
    EXPECT_EQ(slurp(dir / "out.dat"), "new\n");
  }
  EXPECT_EQ(dir.names(), std::vector<std::string>{"out.dat"});

  // Written and not committed (a later step failed): gone, old file kept.
  {
    StagedFile file(dir / "out.dat");
    file.write("newer\n");
  }
  EXPECT_EQ(dir.names(), std::vector<std::string>{"out.dat"});
  EXPECT_EQ(slurp(dir / "out.dat"), "new\n");

  write_file_atomically(dir / "other.dat", "whole\n");
  EXPECT_EQ(slurp(dir / "other.dat"), "whole\n");
}

TEST(StagedFile, FailuresNameTheFileAndLeaveNothing) {
  ScratchDir dir("vrl_tune_staged_fail");
  fs::create_directories(dir / "folder");
  struct Case {
    fs::path path;
    std::string message;
  };
  const Case cases[] = {
      {dir / "folder", (dir / "folder").string() + ": cannot create (Is a directory)"},
      {dir / "missing" / "out.dat", (dir / "missing" / "out.dat").string() + ": cannot create (No such file or directory)"},
      {"", ": cannot create (No such file or directory)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path.string());
    try {
      write_file_atomically(c.path, "x\n");
      ADD_FAILURE() << "written";
    } catch (const RunError& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
  }
  EXPECT_EQ(dir.names(), std::vector<std::string>{"folder"});

  // A folder that cannot be written (skipped as root, who can write anyway).
  if (::geteuid() != 0) {
    fs::create_directories(dir / "locked");
    fs::permissions(dir / "locked", fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_THROW(write_file_atomically(dir / "locked" / "out.dat", "x\n"), RunError);
    fs::permissions(dir / "locked", fs::perms::owner_all);
    EXPECT_TRUE(fs::is_empty(dir / "locked"));
  }
}

}  // namespace
}  // namespace vrl
