// Where the output files of both real programs land: a FIFO, a link to a
// character device, an open file reached as /dev/fd/1 (a file or a pipe)
// are written into and stay what they were; a link to a regular file stays
// a link; links planted at the names a temporary file once had are left
// alone; a file that cannot be put in place gives the older files of the
// other names back, byte for byte; a file replaced keeps its permission
// bits (and, for root, its owner); a name that is not UTF-8 still gives
// valid JSON. Every case runs once with vrl and once with vrl-tune.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "testing/test_files.h"
#include "testing/tune_designs.h"

namespace fs = std::filesystem;

namespace vrl {
namespace {

const fs::path kPendant = fs::path(VRL_SOURCE_DIR) / "examples" / "pendant4" / "vrl.dat";

// A program and the arguments that make it write its JSON quietly; the
// JSON's name follows.
struct Program {
  std::string binary;
  std::string name;                // "program" in its JSON
  std::vector<std::string> quiet;  // runs it without the console
  std::vector<std::string> made;   // the files it makes besides the JSON
};

std::vector<Program> programs() {
  return {
      {VRL_BINARY, "vrl", {"--degree", "0", "--quiet"}, {"vrl.out"}},
      {VRL_TUNE_BINARY, "vrl-tune", {"--quiet"}, {"vrl.tuned.dat"}},
  };
}

std::string quoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// A file beside dir, for what a reader in the script received.
fs::path got_of(const ScratchDir& dir) { return dir.path().string() + "_got"; }

// Runs the shell script in dir, PROGRAM standing for the program and its
// quiet arguments and GOT for got_of(dir); standard output, standard error
// and the status are kept outside dir.
ProgramRun script_in(const ScratchDir& dir, const Program& p, const std::string& script) {
  std::string program = quoted(p.binary);
  for (const std::string& a : p.quiet) program += " " + quoted(a);
  std::string body = script;
  for (std::size_t at; (at = body.find("PROGRAM")) != std::string::npos;) body.replace(at, 7, program);
  for (std::size_t at; (at = body.find("GOT")) != std::string::npos;) body.replace(at, 3, quoted(got_of(dir)));
  const std::string io = dir.path().string() + "_io";
  fs::create_directories(io);
  spit(fs::path(io) / "script", body);
  const std::string command = "cd " + quoted(dir.path().string()) + " && sh " + quoted(io + "/script") + " > " +
                              quoted(io + "/out") + " 2> " + quoted(io + "/err") + " < /dev/null; echo $? > " +
                              quoted(io + "/status");
  ProgramRun run;
  if (std::system(command.c_str()) != 0) return run;
  run.status = std::stoi(slurp(fs::path(io) / "status"));
  run.out = slurp(fs::path(io) / "out");
  run.err = slurp(fs::path(io) / "err");
  fs::remove_all(io);
  return run;
}

// The text holds one JSON document of the program.
void expect_json_of(const Program& p, const std::string& text) {
  const nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
  ASSERT_FALSE(doc.is_discarded()) << text.substr(0, 200);
  EXPECT_EQ(doc["program"], p.name);
}

std::vector<std::string> with(std::vector<std::string> names, const std::vector<std::string>& more) {
  names.insert(names.end(), more.begin(), more.end());
  std::sort(names.begin(), names.end());
  return names;
}

// Final names that are not regular files are written into and stay as
// they were; a link to a regular file stays a link.
TEST(OutputTargets, SpecialFilesAreWrittenIntoNotReplaced) {
  struct Case {
    std::string what;
    std::function<void(const ScratchDir&)> prepare;
    std::string script;
    std::function<void(const ScratchDir&, const Program&, const ProgramRun&)> check;
  };
  const Case cases[] = {
      {"a FIFO with a reader",
       [](const ScratchDir& dir) {
         ASSERT_EQ(std::system(("mkfifo " + quoted((dir / "f.json").string())).c_str()), 0);
       },
       // The reader gives up after 20 s; when the program fails before it
       // opens the FIFO, a writer of nothing lets the reader end at once.
       "(timeout 20 cat f.json > GOT) & timeout 60 PROGRAM --json f.json; s=$?\n"
       "if [ $s -ne 0 ]; then timeout 2 sh -c ': > f.json'; fi; wait; exit $s\n",
       [](const ScratchDir& dir, const Program& p, const ProgramRun&) {
         EXPECT_TRUE(fs::is_fifo(fs::symlink_status(dir / "f.json")));
         expect_json_of(p, slurp(got_of(dir)));
         fs::remove(got_of(dir));
       }},
      {"a link to a character device",
       [](const ScratchDir& dir) { fs::create_symlink("/dev/null", dir / "null.json"); }, "PROGRAM --json null.json\n",
       [](const ScratchDir& dir, const Program&, const ProgramRun&) {
         EXPECT_TRUE(fs::is_symlink(dir / "null.json"));
         EXPECT_EQ(fs::read_symlink(dir / "null.json"), "/dev/null");
         EXPECT_TRUE(fs::is_character_file("/dev/null"));
       }},
      {"standard output to a file, as /dev/fd/1", [](const ScratchDir&) {}, "PROGRAM --json /dev/fd/1\n",
       [](const ScratchDir&, const Program& p, const ProgramRun& run) { expect_json_of(p, run.out); }},
      {"standard output to a pipe, as /dev/fd/1", [](const ScratchDir&) {}, "PROGRAM --json /dev/fd/1 | cat > GOT\n",
       [](const ScratchDir& dir, const Program& p, const ProgramRun&) {
         expect_json_of(p, slurp(got_of(dir)));
         fs::remove(got_of(dir));
       }},
      {"a link to a regular file",
       [](const ScratchDir& dir) {
         spit(dir / "real.json", "older\n");
         fs::create_symlink("real.json", dir / "link.json");
       },
       "PROGRAM --json link.json\n",
       [](const ScratchDir& dir, const Program& p, const ProgramRun&) {
         EXPECT_TRUE(fs::is_symlink(dir / "link.json"));
         expect_json_of(p, slurp(dir / "real.json"));
       }},
  };
  for (const Program& p : programs()) {
    for (const Case& c : cases) {
      SCOPED_TRACE(p.name + ": " + c.what);
      ScratchDir dir("vrl_output_targets");
      fs::copy_file(kPendant, dir / "vrl.dat");
      c.prepare(dir);
      const std::vector<std::string> names = dir.names();
      const ProgramRun run = script_in(dir, p, c.script);
      EXPECT_EQ(run.status, 0) << run.err;
      EXPECT_EQ(run.err, "");
      c.check(dir, p, run);
      EXPECT_EQ(dir.names(), with(names, p.made));
    }
  }
}

// Links planted where a temporary file would once have been created (the
// final name with ".tmp" and the process id, and the hidden form with a
// counter) lead to a file of the user's: it keeps its bytes, the links
// stay, and the JSON is put in place.
TEST(OutputTargets, PlantedLinksAtOldTemporaryNamesAreLeftAlone) {
  for (const Program& p : programs()) {
    SCOPED_TRACE(p.name);
    ScratchDir dir("vrl_output_planted");
    fs::copy_file(kPendant, dir / "vrl.dat");
    spit(dir / "victim.txt", "the user's own file\n");
    // exec keeps the shell's process id, $$, for the program.
    const ProgramRun run = script_in(dir, p,
                                     "ln -s victim.txt r.json.tmp$$; ln -s victim.txt .r.json.tmp$$.0\n"
                                     "ln -s victim.txt .r.json.tmp$$.1; exec PROGRAM --json r.json\n");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(slurp(dir / "victim.txt"), "the user's own file\n");
    expect_json_of(p, slurp(dir / "r.json"));
    int links = 0;
    for (const auto& entry : fs::directory_iterator(dir.path())) {
      if (!fs::is_symlink(entry.symlink_status())) continue;
      ++links;
      EXPECT_EQ(fs::read_symlink(entry.path()), "victim.txt");
    }
    EXPECT_EQ(links, 3);
    EXPECT_EQ(dir.names().size(), 6u + p.made.size());
  }
}

// The last file cannot be put in place (its name is a folder that is not
// empty): every file the run had already put in place goes back to the
// older file of its name, byte for byte, and no new name or backup is left.
TEST(OutputTargets, AFailedLaterRenameGivesTheOlderFilesBack) {
  struct Case {
    std::string binary;
    std::vector<std::string> args;
    std::vector<std::string> older;  // files there before, each with its own bytes
    std::string message;
  };
  const Case cases[] = {
      {VRL_BINARY,
       {"--degree", "0", "--quiet", "--json", "r.json", "--csv", "r.csv", "--html", "page"},
       {"vrl.out", "r.json", "r.csv"},
       "vrl: page: cannot create (Is a directory)\n"},
      {VRL_BINARY,  // the first of the files, the report, is new: it is taken away again
       {"--degree", "0", "--quiet", "--report", "new.out", "--json", "new.json", "--csv", "r.csv", "--html", "page"},
       {"r.csv"},
       "vrl: page: cannot create (Is a directory)\n"},
      {VRL_BINARY,  // the report, put in place first, is the folder
       {"--degree", "0", "--quiet", "--report", "page", "--json", "r.json"},
       {"r.json"},
       "vrl: page: cannot create (Is a directory)\n"},
      {VRL_TUNE_BINARY,
       {"--quiet", "--json", "r.json", "--html", "page"},
       {"r.json", "vrl.tuned.dat"},
       "vrl-tune: page: cannot create (Is a directory)\n"},
      {VRL_TUNE_BINARY,  // the tuned description, put in place last, is the folder
       {"--quiet", "--json", "r.json", "--html", "r.html", "--output", "page"},
       {"r.json", "r.html"},
       "vrl-tune: page: cannot create (Is a directory)\n"},
  };
  for (const Case& c : cases) {
    std::string shown;
    for (const std::string& a : c.args) shown += " " + a;
    SCOPED_TRACE(shown);
    ScratchDir dir("vrl_output_all_or_none");
    fs::copy_file(kPendant, dir / "vrl.dat");
    fs::create_directories(dir / "page" / "inside");
    for (const std::string& name : c.older) spit(dir / name, "older " + name + "\n");
    const std::vector<std::string> names = dir.names();
    const ProgramRun run = run_program(c.binary, c.args, dir.path(), "");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, c.message);
    for (const std::string& name : c.older) EXPECT_EQ(slurp(dir / name), "older " + name + "\n") << name;
    EXPECT_EQ(dir.names(), names);
    EXPECT_TRUE(fs::is_directory(dir / "page" / "inside"));
  }
}

// An output that replaces an older file keeps that file's permission bits
// and, when the run is root's (who may give a file away), its owner and
// group; a new file has 0666 less the umask. For vrl the JSON and the
// report, for vrl-tune the tuned description and the JSON.
TEST(OutputTargets, AReplacedFileKeepsItsModeAndOwner) {
  struct Case {
    std::string binary;
    std::vector<std::string> args;
    std::vector<std::string> outputs;
  };
  const Case cases[] = {
      {VRL_BINARY, {"--degree", "0", "--quiet", "--json", "r.json"}, {"vrl.out", "r.json"}},
      {VRL_TUNE_BINARY, {"--quiet", "--json", "r.json"}, {"vrl.tuned.dat", "r.json"}},
  };
  const bool root = ::geteuid() == 0;
  const mode_t saved = ::umask(027);  // the programs inherit it
  for (const Case& c : cases) {
    for (const mode_t older : {mode_t{0600}, mode_t{0640}, mode_t{0}}) {  // 0: no older file
      SCOPED_TRACE(c.binary + " " + std::to_string(older));
      ScratchDir dir("vrl_output_modes");
      fs::copy_file(kPendant, dir / "vrl.dat");
      for (const std::string& name : c.outputs) {
        if (older == 0) continue;
        spit(dir / name, "older " + name + "\n");
        if (root) {
          ASSERT_EQ(::chown((dir / name).c_str(), 1234, 5678), 0);
        }
        ASSERT_EQ(::chmod((dir / name).c_str(), older), 0);
      }
      const ProgramRun run = run_program(c.binary, c.args, dir.path(), "");
      EXPECT_EQ(run.status, 0) << run.err;
      for (const std::string& name : c.outputs) {
        SCOPED_TRACE(name);
        struct stat st {};
        ASSERT_EQ(::stat((dir / name).c_str(), &st), 0);
        EXPECT_NE(slurp(dir / name), "older " + name + "\n");
        EXPECT_EQ(st.st_mode & 07777, older == 0 ? 0640u : older);
        if (root && older != 0) {
          EXPECT_EQ(st.st_uid, 1234u);
          EXPECT_EQ(st.st_gid, 5678u);
        }
      }
      EXPECT_EQ(dir.names().size(), 1 + c.outputs.size()) << "no temporary or backup file left";
    }
  }
  ::umask(saved);
}

// A description whose name is not UTF-8 (and holds a line end): the JSON
// is valid, its input name with the bad byte replaced, and a fault naming
// such a file stays on one line.
TEST(OutputTargets, NameNotUtf8) {
  const std::string name = "bad\xff\nname.dat";
  for (const Program& p : programs()) {
    SCOPED_TRACE(p.name);
    ScratchDir dir("vrl_output_not_utf8");
    fs::copy_file(kPendant, dir / name);
    std::vector<std::string> args = p.quiet;
    for (const std::string& a : {std::string("--input"), name, std::string("--json"), std::string("r.json")}) {
      args.push_back(a);
    }
    const ProgramRun run = run_program(p.binary, args, dir.path(), "");
    EXPECT_EQ(run.status, 0) << run.err;
    const nlohmann::json doc = nlohmann::json::parse(slurp(dir / "r.json"), nullptr, false);
    ASSERT_FALSE(doc.is_discarded());
    EXPECT_EQ(doc["input"], "bad\xef\xbf\xbd\nname.dat");

    fs::remove(dir / name);
    const ProgramRun missing = run_program(p.binary, args, dir.path(), "");
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err, p.name + ": bad\xff name.dat: cannot open (No such file or directory)\n");
  }
}

}  // namespace
}  // namespace vrl
