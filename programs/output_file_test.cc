// The same-file test (spellings, symbolic and hard links, dangling links)
// and the staged write: temporary names no one can guess, nothing at the
// final name until the commit, a link kept, several files put in place all
// or nothing, an older file's mode and owner kept, nothing left behind by a
// file that was not committed or could not be written.
#include "programs/output_file.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/errors.h"
#include "testing/test_files.h"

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
  fs::create_symlink("new.dat", dir / "dangling.dat");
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
  // A dangling link is the file it would create.
  EXPECT_TRUE(same_file(dir / "dangling.dat", dir / "new.dat"));
  EXPECT_FALSE(same_file(dir / "dangling.dat", a));
}

// Two staged files of one name get temporary names that share nothing
// but the hidden prefix: nothing there can be planted in advance.
TEST(StagedFile, TemporaryNamesAreNotPredictable) {
  ScratchDir dir("vrl_staged_names");
  StagedFile first(dir / "out.json");
  StagedFile second(dir / "out.json");
  const std::vector<std::string> names = dir.names();
  ASSERT_EQ(names.size(), 2u);
  for (const std::string& name : names) {
    EXPECT_TRUE(name.starts_with(".out.json.")) << name;
    EXPECT_TRUE(name.ends_with(".tmp")) << name;
    EXPECT_EQ(name.find(std::to_string(::getpid())), std::string::npos) << name;
    EXPECT_EQ(name.size(), std::string(".out.json.").size() + 16 + 4) << name;
  }
  EXPECT_NE(names[0], names[1]);
}

// A link to a regular file stays a link: the file it leads to is replaced,
// or created when it is not there.
TEST(StagedFile, ALinkIsKept) {
  ScratchDir dir("vrl_staged_link");
  fs::create_directories(dir / "sub");
  spit(dir / "sub" / "real.json", "older\n");
  fs::create_symlink("sub/real.json", dir / "link.json");
  fs::create_symlink("sub/later.json", dir / "dangling.json");
  write_file_atomically(dir / "link.json", "new\n");
  write_file_atomically(dir / "dangling.json", "created\n");
  EXPECT_EQ(fs::read_symlink(dir / "link.json"), "sub/real.json");
  EXPECT_EQ(fs::read_symlink(dir / "dangling.json"), "sub/later.json");
  EXPECT_EQ(slurp(dir / "sub" / "real.json"), "new\n");
  EXPECT_EQ(slurp(dir / "sub" / "later.json"), "created\n");
  EXPECT_EQ(dir.names(), (std::vector<std::string>{"dangling.json", "link.json", "sub"}));
}

// Several files put in place together: when a later one fails (a folder
// made at its name once it was staged, a device that takes no byte), each
// earlier name has its older file back, or none when it had none, and no
// backup is left. A folder already at a name is refused at the staging.
TEST(StagedFile, CommitIsAllOrNothing) {
  struct Case {
    std::string last;  // the name that fails
    std::string message;
  };
  std::vector<Case> cases = {{"folder", "folder: cannot create (Is a directory)"}};
  if (fs::is_character_file("/dev/full"))
    cases.push_back({"full", "full: cannot be written completely (No space left on device)"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.last);
    ScratchDir dir("vrl_staged_all_or_nothing");
    spit(dir / "a.json", "older a\n");
    fs::create_hard_link(dir / "a.json", dir / "a_too.json");
    fs::create_symlink("/dev/full", dir / "full");
    {
      StagedFile a(dir / "a.json");
      StagedFile b(dir / "b.json");
      StagedFile last(dir / c.last);
      if (c.last == "folder") fs::create_directories(dir / "folder" / "inside");
      a.write("new a\n");
      b.write("new b\n");
      last.write("new last\n");
      StagedFile* const all[] = {&a, &b, &last};
      try {
        commit_files(all);
        ADD_FAILURE() << "committed";
      } catch (const Error& e) {
        EXPECT_EQ(std::string(e.what()), (dir / c.message).string());
      }
    }
    std::vector<std::string> names = {"a.json", "a_too.json", "full"};
    if (c.last == "folder") names.insert(names.end() - 1, "folder");
    EXPECT_EQ(dir.names(), names);
    EXPECT_EQ(slurp(dir / "a.json"), "older a\n");
    EXPECT_TRUE(fs::equivalent(dir / "a.json", dir / "a_too.json")) << "the older file itself, not a copy";
    try {
      StagedFile folder(dir / "folder");
      if (c.last == "folder") ADD_FAILURE() << "a folder staged";
    } catch (const Error& e) {
      EXPECT_EQ(std::string(e.what()), (dir / "folder: cannot create (Is a directory)").string());
    }
  }

  // And when every one can be put in place, no backup is left either.
  ScratchDir dir("vrl_staged_all");
  spit(dir / "a.json", "older a\n");
  StagedFile a(dir / "a.json");
  StagedFile b(dir / "b.json");
  a.write("new a\n");
  b.write("new b\n");
  StagedFile* const both[] = {&a, &b};
  commit_files(both);
  EXPECT_EQ(dir.names(), (std::vector<std::string>{"a.json", "b.json"}));
  EXPECT_EQ(slurp(dir / "a.json"), "new a\n");
}

// The file that replaces an older one has its permission bits, read-only,
// set-ID and sticky ones included, and for root its owner and group, the
// file a link leads to as well; it has them from its creation on, before a
// byte is written. A new file has 0666 less the umask.
TEST(StagedFile, AReplacedFileKeepsItsModeAndOwner) {
  const bool root = ::geteuid() == 0;
  const mode_t saved = ::umask(0);
  ScratchDir dir("vrl_staged_modes");
  fs::create_symlink("real.json", dir / "link.json");
  struct Case {
    const char* name;  // the name written
    const char* file;  // the file replaced
    mode_t mode;
  };
  const Case cases[] = {
      {"out.json", "out.json", 0600},  {"out.json", "out.json", 0640},  {"out.json", "out.json", 0400},
      {"out.json", "out.json", 04755}, {"out.json", "out.json", 03771}, {"link.json", "real.json", 0604},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.mode));
    const fs::path file = dir / c.file;
    spit(file, "older\n");
    if (root) {
      ASSERT_EQ(::chown(file.c_str(), 1234, 5678), 0);  // first: a change of owner clears the set-ID bits
    }
    ASSERT_EQ(::chmod(file.c_str(), c.mode), 0);
    {
      StagedFile staged(dir / c.name);
      for (const std::string& name : dir.names()) {
        if (!name.ends_with(".tmp")) continue;
        struct stat tmp {};
        ASSERT_EQ(::stat((dir / name).c_str(), &tmp), 0);
        EXPECT_EQ(tmp.st_mode & 07777, c.mode) << "the temporary file, before it is written";
      }
      staged.write("new\n");
      staged.commit();
    }
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(slurp(file), "new\n");
    EXPECT_EQ(st.st_mode & 07777, c.mode);
    if (root) {
      EXPECT_EQ(st.st_uid, 1234u);
      EXPECT_EQ(st.st_gid, 5678u);
    }
    fs::remove(file);
  }
  EXPECT_TRUE(fs::is_symlink(dir / "link.json"));

  ::umask(027);
  write_file_atomically(dir / "new.json", "new\n");
  struct stat st {};
  ASSERT_EQ(::stat((dir / "new.json").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(st.st_uid, ::geteuid());
  ::umask(saved);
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
      {dir / "missing" / "out.dat",
       (dir / "missing" / "out.dat").string() + ": cannot create (No such file or directory)"},
      {"", ": cannot create (No such file or directory)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path.string());
    try {
      write_file_atomically(c.path, "x\n");
      ADD_FAILURE() << "written";
    } catch (const Error& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
  }
  EXPECT_EQ(dir.names(), std::vector<std::string>{"folder"});

  // A folder that cannot be written (skipped as root, who can write anyway).
  if (::geteuid() != 0) {
    fs::create_directories(dir / "locked");
    fs::permissions(dir / "locked", fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_THROW(write_file_atomically(dir / "locked" / "out.dat", "x\n"), Error);
    fs::permissions(dir / "locked", fs::perms::owner_all);
    EXPECT_TRUE(fs::is_empty(dir / "locked"));
  }
}

}  // namespace
}  // namespace vrl
