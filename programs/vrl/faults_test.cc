// The real vrl program against faults of its surroundings and hostile
// input: files that cannot be created, read or written, a console that
// closes, megabyte lines, NUL bytes, millions of blank lines, CR line ends.
// Each case asserts the exit status, the exact message on standard error,
// the exact report left behind and what became of "vrl.dat".
//
// Expected reports are built from a clean run of the same description (the
// golden cases pin that one), so each case states how its report differs:
// the same, cut after some lines, or cut after some bytes.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "description/reader.h"
#include "testing/test_files.h"

namespace fs = std::filesystem;

namespace {

using vrl::lines_of;
using vrl::slurp;
using vrl::spit;

// The lines of a text, each without its line end; a final line end gives no
// empty last line.
std::string joined(const std::vector<std::string>& lines, const std::string& end = "\n") {
  std::string text;
  for (const std::string& line : lines) text += line + end;
  return text;
}

std::string first_lines(const std::string& text, std::size_t n) {
  std::vector<std::string> lines = lines_of(text);
  lines.resize(std::min(n, lines.size()));
  return joined(lines);
}

std::string dotted_line() { return std::string(vrl::kDottedLine) + "\n"; }

// What a directory entry is, without following a symbolic link: enough to
// tell that an entry was left exactly as it was.
struct Entry {
  fs::file_type type = fs::file_type::not_found;
  std::string content;  // a file's bytes, a link's target, a directory's names
  bool operator==(const Entry&) const = default;
};

Entry entry_at(const fs::path& path) {
  Entry e;
  std::error_code ec;
  e.type = fs::symlink_status(path, ec).type();
  if (e.type == fs::file_type::regular) {
    e.content = slurp(path);
  } else if (e.type == fs::file_type::symlink) {
    e.content = fs::read_symlink(path, ec).string();
  } else if (e.type == fs::file_type::directory) {
    std::vector<std::string> names;
    for (const auto& item : fs::directory_iterator(path, ec)) names.push_back(item.path().filename().string());
    std::sort(names.begin(), names.end());
    e.content = joined(names);
  }
  return e;
}

enum class Input { kAnswer, kClosed };
enum class Output { kFile, kNull, kFull, kClosed, kBrokenPipe };

struct Outcome {
  int status = -1;  // exit status, or 128 + signal
  std::string errors;
  std::string console;
  double seconds = 0;
  long max_rss_kb = 0;
};

// Runs vrl with work as its current directory. The console files live in a
// separate directory, so that work holds only what a case puts there.
Outcome run_vrl(const fs::path& work, const fs::path& io, const std::string& answer, Input input, Output output,
                rlim_t file_size_limit) {
  spit(io / "answer.txt", answer);
  auto start = std::chrono::steady_clock::now();
  pid_t pid = fork();
  if (pid == 0) {
    auto redirect = [](const fs::path& path, int flags, int fd) {
      int opened = open(path.c_str(), flags, 0644);
      if (opened < 0 || dup2(opened, fd) < 0) _exit(126);
      close(opened);
    };
    if (chdir(work.c_str()) != 0) _exit(126);
    if (input == Input::kAnswer) redirect(io / "answer.txt", O_RDONLY, STDIN_FILENO);
    if (input == Input::kClosed) close(STDIN_FILENO);
    if (output == Output::kFile) redirect(io / "console.txt", O_WRONLY | O_CREAT | O_TRUNC, STDOUT_FILENO);
    if (output == Output::kNull) redirect("/dev/null", O_WRONLY, STDOUT_FILENO);
    if (output == Output::kFull) redirect("/dev/full", O_WRONLY, STDOUT_FILENO);
    if (output == Output::kClosed) close(STDOUT_FILENO);
    if (output == Output::kBrokenPipe) {  // a pipe whose reader has gone
      int ends[2];
      if (pipe(ends) != 0 || dup2(ends[1], STDOUT_FILENO) < 0) _exit(126);
      close(ends[0]);
      close(ends[1]);
      signal(SIGPIPE, SIG_DFL);
    }
    redirect(io / "stderr.txt", O_WRONLY | O_CREAT | O_TRUNC, STDERR_FILENO);
    if (file_size_limit != 0) {
      rlimit limit{file_size_limit, file_size_limit};
      setrlimit(RLIMIT_FSIZE, &limit);
    }
    execl(VRL_BINARY, "vrl", static_cast<char*>(nullptr));
    _exit(127);
  }
  Outcome out;
  if (pid < 0) return out;
  // A hang must fail the case, not the whole suite.
  const auto deadline = start + std::chrono::seconds(120);
  int status = 0;
  rusage usage{};
  for (;;) {
    pid_t done = wait4(pid, &status, WNOHANG, &usage);
    if (done == pid) break;
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      wait4(pid, &status, 0, &usage);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  out.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  out.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  out.max_rss_kb = usage.ru_maxrss;
  out.errors = slurp(io / "stderr.txt");
  out.console = slurp(io / "console.txt");
  return out;
}

// A fresh pair of directories for one run, removed afterwards.
class Sandbox {
 public:
  explicit Sandbox(const std::string& name) {
    root_ = fs::temp_directory_path() / ("vrl_faults_" + name + "_" + std::to_string(::getpid()));
    fs::remove_all(root_);
    fs::create_directories(work());
    fs::create_directories(io());
  }
  ~Sandbox() {
    std::error_code ec;
    fs::permissions(work(), fs::perms::owner_all, fs::perm_options::add, ec);
    fs::permissions(work() / "vrl.dat", fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(root_, ec);
  }
  fs::path work() const { return root_ / "work"; }
  fs::path io() const { return root_ / "io"; }

 private:
  fs::path root_;
};

// The description the cases start from, as lines, and a run of it unharmed.
const std::string& description() {
  static const std::string text =
      slurp(fs::path(VRL_SOURCE_DIR) / "programs" / "vrl" / "testdata" / "eight_degrees.dat");
  return text;
}

constexpr int kDegrees = 8;  // NTESS of that description
constexpr int kBlockLines = 4;

struct Clean {
  std::string report, console;
};

const Clean& clean_run() {
  static const Clean clean = [] {
    Sandbox box("clean");
    spit(box.work() / "vrl.dat", description());
    Outcome out = run_vrl(box.work(), box.io(), "0\n", Input::kAnswer, Output::kFile, 0);
    EXPECT_EQ(out.status, 0) << out.errors;
    return Clean{slurp(box.work() / "vrl.out"), out.console};
  }();
  return clean;
}

// The clean report without its result blocks: what a run that stops at the
// degree dialogue leaves behind.
std::string echo_and_header() {
  std::size_t lines = lines_of(clean_run().report).size();
  return first_lines(clean_run().report, lines - kDegrees * kBlockLines);
}

// The description with line n (from 1) replaced.
std::string with_line(int n, const std::string& text) {
  std::vector<std::string> lines = lines_of(description());
  lines[static_cast<std::size_t>(n - 1)] = text;
  return joined(lines);
}

std::string line_of_description(int n) { return lines_of(description())[static_cast<std::size_t>(n - 1)]; }

std::string padded80(std::string text) {
  text.resize(80, ' ');
  return text;
}

// What the report or the description must be after the run.
struct Expect {
  enum Kind { kUnchanged, kAbsent, kText } kind;
  std::function<std::string()> text;  // for kText
};
const Expect kUnchanged{Expect::kUnchanged, nullptr};
const Expect kAbsent{Expect::kAbsent, nullptr};
Expect text(std::function<std::string()> make) { return Expect{Expect::kText, std::move(make)}; }

struct FaultCase {
  const char* name;
  std::function<void(const fs::path& work)> setup;
  int status;
  std::string message;  // the whole of standard error
  Expect report;
  Expect dat = kUnchanged;
  std::string answer = "0\n";
  Input input = Input::kAnswer;
  Output output = Output::kFile;
  rlim_t file_size_limit = 0;
  bool needs_permission_checks = false;  // root writes through permission bits
};

void put_description(const fs::path& work, const std::string& text) { spit(work / "vrl.dat", text); }
void put_clean(const fs::path& work) { put_description(work, description()); }

std::vector<FaultCase> fault_cases() {
  const std::string kNotCreated = "vrl: vrl.out: cannot create ";
  const std::string kReportFull = "vrl: vrl.out: cannot be written completely (No space left on device)\n";
  std::vector<FaultCase> cases = {
      // --- The report cannot be created: an error before anything is read.
      {"report_is_a_directory",
       [](const fs::path& w) {
         put_clean(w);
         fs::create_directory(w / "vrl.out");
       },
       1, kNotCreated + "(Is a directory)\n", kUnchanged},
      {"report_in_a_missing_directory",
       [](const fs::path& w) {
         put_clean(w);
         fs::create_symlink("missing/vrl.out", w / "vrl.out");
       },
       1, kNotCreated + "(No such file or directory)\n", kUnchanged},
      {"report_in_a_read_only_directory",
       [](const fs::path& w) {
         put_clean(w);
         fs::permissions(w, fs::perms::owner_read | fs::perms::owner_exec);
       },
       1, kNotCreated + "(Permission denied)\n", kAbsent, kUnchanged, "0\n", Input::kAnswer, Output::kFile, 0, true},
      // A missing description is created only once the report is open.
      {"report_cannot_be_created_and_no_description", [](const fs::path& w) { fs::create_directory(w / "vrl.out"); }, 1,
       kNotCreated + "(Is a directory)\n", kUnchanged, kAbsent},
      // Truncating the report would destroy the description.
      {"report_is_the_description",
       [](const fs::path& w) {
         put_clean(w);
         fs::create_symlink("vrl.dat", w / "vrl.out");
       },
       1, kNotCreated + "(it is the same file as vrl.dat)\n", kUnchanged},

      // --- The description cannot be read.
      {"description_is_a_directory", [](const fs::path& w) { fs::create_directory(w / "vrl.dat"); }, 1,
       "vrl: vrl.dat: cannot open (Is a directory)\n", kAbsent},
      {"description_without_read_permission",
       [](const fs::path& w) {
         put_clean(w);
         fs::permissions(w / "vrl.dat", fs::perms::none);
       },
       1, "vrl: vrl.dat: cannot open (Permission denied)\n", kAbsent, kUnchanged, "0\n", Input::kAnswer, Output::kFile,
       0, true},
      // Opens, even for root, and fails at the first read (address 0 of the
      // process is not mapped).
      {"description_fails_to_read", [](const fs::path& w) { fs::create_symlink("/proc/self/mem", w / "vrl.dat"); }, 1,
       "vrl: vrl.dat, line 1: cannot be read (Input/output error)\n", text(dotted_line)},
      {"description_missing", [](const fs::path&) {}, 1, "vrl: vrl.dat, line 1: end of file (expected a text line)\n",
       text(dotted_line), text([] { return std::string(); })},

      // --- The console.
      {"console_closed_before_a_degree", put_clean, 1, "vrl: console, line 1: end of file (expected an integer)\n",
       text(echo_and_header), kUnchanged, ""},
      {"console_closed_after_blank_answers", put_clean, 1, "vrl: console, line 4: end of file (expected an integer)\n",
       text(echo_and_header), kUnchanged, "\n  \n\t\n"},
      {"console_input_descriptor_closed", put_clean, 1, "vrl: console, line 1: cannot be read (Bad file descriptor)\n",
       text(echo_and_header), kUnchanged, "0\n", Input::kClosed},
      {"console_output_full", put_clean, 1, "vrl: console: cannot be written completely (No space left on device)\n",
       text(echo_and_header), kUnchanged, "0\n", Input::kAnswer, Output::kFull},
      // The report must not be taken for the console output.
      {"console_output_descriptor_closed", put_clean, 1,
       "vrl: console: cannot be written completely (Bad file descriptor)\n", text(echo_and_header), kUnchanged, "0\n",
       Input::kAnswer, Output::kClosed},

      // A console piped into a program that has already ended: no signal may
      // end the run silently and lose the report.
      {"console_output_to_a_closed_pipe", put_clean, 1, "vrl: console: cannot be written completely (Broken pipe)\n",
       text(echo_and_header), kUnchanged, "0\n", Input::kAnswer, Output::kBrokenPipe},

      // --- The report cannot be written completely.
      {"report_on_a_full_device",
       [](const fs::path& w) {
         put_clean(w);
         fs::create_symlink("/dev/full", w / "vrl.out");
       },
       1, kReportFull, kUnchanged, kUnchanged, "0\n", Input::kAnswer, Output::kNull},
      // The lost report is what counts, not the fault of the description.
      {"report_on_a_full_device_and_a_bad_description",
       [](const fs::path& w) {
         put_description(w, with_line(3, "1.2 1.4 x"));
         fs::create_symlink("/dev/full", w / "vrl.out");
       },
       1, kReportFull, kUnchanged},
      {"report_reaches_the_file_size_limit", put_clean, 1,
       "vrl: vrl.out: cannot be written completely (File too large)\n",
       text([] { return clean_run().report.substr(0, 1000); }), kUnchanged, "0\n", Input::kAnswer, Output::kNull, 1000},

      // --- Hostile content.
      {"megabyte_lines",
       [](const fs::path& w) {
         std::vector<std::string> lines = lines_of(description());
         lines[1] = padded80(lines[1]) + std::string(1 << 20, 'x');  // a comment
         lines[2] += std::string(1 << 20, ' ') + "and then words";   // a value record
         lines[16] = std::string(1 << 20, '0') + lines[16];          // DIAPAS, leading zeros
         lines[18] = "+" + std::string(1 << 20, '0') + "8 " + std::string(1 << 20, '0') + "-3";  // NTESS IDECAL
         put_description(w, joined(lines));
       },
       0, "", text([] { return clean_run().report; })},
      {"megabyte_bad_token",
       [](const fs::path& w) { put_description(w, with_line(5, "1" + std::string(1 << 20, 'x'))); }, 1,
       "vrl: vrl.dat, line 5: bad real \"1" + std::string(39, 'x') + "...\" (expected a number)\n",
       text([] { return first_lines(clean_run().report, 6); })},
      {"line_longer_than_the_reader_holds", [](const fs::path& w) { fs::create_symlink("/dev/zero", w / "vrl.dat"); },
       1, "vrl: vrl.dat, line 1: bad line (longer than 16777216 characters)\n", text(dotted_line)},
      // Comment lines are taken byte for byte, NUL included.
      {"binary_comment",
       [](const fs::path& w) { put_description(w, with_line(2, std::string("\0\x01\xff\x80 bin\0ary\x7f", 13))); }, 0,
       "", text([] {
         std::vector<std::string> lines = lines_of(clean_run().report);
         lines[3] = padded80(std::string("\0\x01\xff\x80 bin\0ary\x7f", 13));
         return joined(lines);
       })},
      {"nul_in_a_value",
       [](const fs::path& w) { put_description(w, with_line(3, std::string("1.2\0 1.4 101325. 0. 0. 0. 0.", 28))); }, 1,
       "vrl: vrl.dat, line 3: bad real \"1.2\\x00\" (expected a number)\n",
       text([] { return first_lines(clean_run().report, 4); })},
      {"binary_values", [](const fs::path& w) { put_description(w, with_line(7, "\x7f\x80\xff\xfe 4")); }, 1,
       "vrl: vrl.dat, line 7: bad integer \"\\x7F\\x80\\xFF\\xFE\" (expected an integer)\n",
       text([] { return first_lines(clean_run().report, 8); })},
      {"every_byte_value",
       [](const fs::path& w) {
         std::string bytes;
         for (int i = 0; i < 4; ++i) {
           for (int c = 0; c < 256; ++c) bytes += static_cast<char>(c);
         }
         put_description(w, bytes);
       },
       1, "vrl: vrl.dat, line 2: bad line (carriage return inside the line; lines must end with LF or CRLF)\n",
       text([] {
         return dotted_line() + padded80(std::string("\0\x01\x02\x03\x04\x05\x06\x07\x08\x09", 10)) + "\n" +
                dotted_line();
       })},
      {"three_million_blank_lines_inside_a_value_record",
       [](const fs::path& w) {
         std::string values = line_of_description(3);  // seven reals
         std::size_t split = values.find(' ', values.find(' ') + 1);
         std::string broken = values.substr(0, split) + std::string(3'000'000, '\n') + values.substr(split);
         put_description(w, with_line(3, broken));
       },
       0, "", text([] { return clean_run().report; })},

      // --- Line ends.
      {"crlf_line_ends", [](const fs::path& w) { put_description(w, joined(lines_of(description()), "\r\n")); }, 0, "",
       text([] { return clean_run().report; })},
      {"cr_only_line_ends", [](const fs::path& w) { put_description(w, joined(lines_of(description()), "\r")); }, 1,
       "vrl: vrl.dat, line 1: bad line (carriage return inside the line; lines must end with LF or CRLF)\n",
       text(dotted_line)},
  };
  return cases;
}

void check_entry(const Expect& expect, const Entry& before, const fs::path& path, const char* what) {
  Entry after = entry_at(path);
  switch (expect.kind) {
    case Expect::kUnchanged:
      EXPECT_TRUE(after == before) << what << " changed";
      break;
    case Expect::kAbsent:
      EXPECT_EQ(after.type, fs::file_type::not_found) << what << " exists";
      break;
    case Expect::kText:
      EXPECT_EQ(after.type, fs::file_type::regular) << what;
      EXPECT_TRUE(after.content == expect.text()) << what << " differs (" << after.content.size() << " bytes)";
      break;
  }
}

TEST(Faults, EndWithOneMessageAndTheReportLeftAsItMustBe) {
  ASSERT_FALSE(clean_run().report.empty());
  for (const FaultCase& c : fault_cases()) {
    SCOPED_TRACE(c.name);
    if (c.needs_permission_checks && geteuid() == 0) continue;  // root writes and reads through them
    Sandbox box(c.name);
    c.setup(box.work());
    Entry dat_before = entry_at(box.work() / "vrl.dat");
    Entry report_before = entry_at(box.work() / "vrl.out");

    Outcome out = run_vrl(box.work(), box.io(), c.answer, c.input, c.output, c.file_size_limit);

    EXPECT_EQ(out.status, c.status);
    EXPECT_EQ(out.errors, c.message);
    check_entry(c.report, report_before, box.work() / "vrl.out", "vrl.out");
    check_entry(c.dat, dat_before, box.work() / "vrl.dat", "vrl.dat");
    if (c.status == 0 && c.output == Output::kFile) {
      EXPECT_TRUE(out.console == clean_run().console);
    }
    // Reasonable time and memory whatever the input: the reader holds one
    // line at a time.
    EXPECT_LT(out.seconds, 30.0);
    EXPECT_LT(out.max_rss_kb, 256 * 1024);
  }
}

}  // namespace
