// The mutation test: the program run on a fixed-seed set of mutated copies of
// the small reservoir, each copy with one change to one of the files it reads
// (a line deleted, duplicated or shifted by a column, a digit or a letter
// changed, a number field set to a NaN, an infinity or a huge value, the file
// cut short). Every run must end in one of the three ways the program has:
// exit 0 after a normal end; exit 1 with a record in "kv.err" and the
// abnormal-termination line; exit 1 with the file layer's message on standard
// error. A signal, a sanitizer report, a run whose model day stands still
// when its time is up, an "internal error" record, or exit 1 with nothing said
// fails the test; a run still moving its day on when its time is up (asked for
// an end day far off) is counted apart.
//
// Each run is a process of its own, bounded in time and in memory: a run whose
// dimensions ask for more memory than the bound meets an allocation failure,
// which the program must report like any other.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "io/diagnostics.hpp"
#include "run/small_reservoir.hpp"
#include "support/model_dir.hpp"

#if defined(__SANITIZE_ADDRESS__)
#define KV_TEST_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KV_TEST_ADDRESS_SANITIZER 1
#endif
#endif

namespace {

constexpr std::uint32_t kSeed = 5;
constexpr int kCount = 300;
constexpr std::chrono::seconds kRunTime{30};
// The memory bound of one run: far above what the small reservoir needs.
constexpr long kMemoryBytes = 512L << 20;
constexpr int kAllocationMegabytes = 256;

using Files = std::map<std::string, std::string>;

// ---- mutations ----------------------------------------------------------------

class Mutator {
 public:
  explicit Mutator(std::uint32_t seed) : gen_(seed) {}

  // One mutated copy of the model: the files, and what was changed.
  std::pair<Files, std::string> next(const Files& model) {
    Files files = model;
    // The control file, the one every stage reads from, is picked three times
    // as often as each other file.
    std::vector<std::string> names;
    for (const auto& entry : model) {
      names.push_back(entry.first);
      if (entry.first == "kv_con.npt") names.insert(names.end(), 2, entry.first);
    }
    const std::string& name = names[pick(names.size())];
    std::string& text = files[name];
    return {files, name + ": " + mutate(text)};
  }

 private:
  std::size_t pick(std::size_t n) { return static_cast<std::size_t>(gen_() % n); }

  struct Line {
    std::size_t begin, end;  // end at its line feed or at the end of the text
  };
  static std::vector<Line> lines_of(const std::string& text) {
    std::vector<Line> lines;
    for (std::size_t at = 0; at < text.size();) {
      std::size_t end = text.find('\n', at);
      if (end == std::string::npos) end = text.size();
      lines.push_back({at, end});
      at = end + 1;
    }
    return lines;
  }

  std::string mutate(std::string& text) {
    const std::vector<Line> lines = lines_of(text);
    if (lines.empty()) return "nothing to change";
    const std::size_t n = pick(lines.size());
    const Line line = lines[n];
    const std::string where = "line " + std::to_string(n + 1);
    switch (pick(8)) {
      case 0:
        text.erase(line.begin, std::min(line.end + 1, text.size()) - line.begin);
        return where + " deleted";
      case 1:
        text.insert(line.begin, text.substr(line.begin, line.end - line.begin) + "\n");
        return where + " duplicated";
      case 2:
        text.insert(line.begin, " ");
        return where + " shifted right by a column";
      case 3: {
        // A line that has a column to lose.
        std::size_t m = n;
        while (lines[m].end == lines[m].begin) m = (m + 1) % lines.size();
        if (lines[m].end == lines[m].begin) return "no line to shift left";
        text.erase(lines[m].begin, 1);
        return "line " + std::to_string(m + 1) + " shifted left by a column";
      }
      case 4:
        return change_character(text, "0123456789");
      case 5:
        return change_character(text, "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ");
      case 6: {
        static const char* const kNonFinite[] = {"nan", "-nan", "NaN", "inf", "-inf", "Infinity"};
        return set_field(text, lines, kNonFinite[pick(6)]);
      }
      default:
        if (pick(3) == 0) {
          const std::size_t cut = pick(text.size() + 1);
          text.resize(cut);
          return "cut after byte " + std::to_string(cut);
        }
        static const char* const kHuge[] = {"1.0E+300", "-1.0E300", "1.0E+999", "99999999", "-9999999", "1.0E30"};
        return set_field(text, lines, kHuge[pick(6)]);
    }
  }

  // A character of the set replaced by another of the set.
  std::string change_character(std::string& text, const std::string& set) {
    std::vector<std::size_t> at;
    for (std::size_t i = 0; i < text.size(); ++i)
      if (set.find(text[i]) != std::string::npos) at.push_back(i);
    if (at.empty()) return "no character to change";
    const std::size_t i = at[pick(at.size())];
    const char was = text[i];
    char now = set[pick(set.size())];
    if (now == was) now = set[(set.find(was) + 1) % set.size()];
    text[i] = now;
    return "byte " + std::to_string(i) + " '" + was + "' made '" + now + "'";
  }

  // The eight columns that end where a number of the file ends, right-justified.
  std::string set_field(std::string& text, const std::vector<Line>& lines, const std::string& value) {
    struct Number {
      std::size_t line, end;
    };
    // Numbers that end a field of eight columns first: the others are mostly
    // in labels, which nothing reads.
    std::vector<Number> numbers, in_fields;
    for (std::size_t n = 0; n < lines.size(); ++n)
      for (std::size_t i = lines[n].begin; i < lines[n].end; ++i) {
        const bool digit = text[i] >= '0' && text[i] <= '9';
        const bool last = i + 1 == lines[n].end || text[i + 1] == ' ';
        if (!digit || !last) continue;
        numbers.push_back({n, i + 1});
        if ((i + 1 - lines[n].begin) % 8 == 0) in_fields.push_back({n, i + 1});
      }
    if (!in_fields.empty()) numbers.swap(in_fields);
    if (numbers.empty()) return "no number to change";
    const Number number = numbers[pick(numbers.size())];
    const std::size_t begin = std::max(lines[number.line].begin, number.end >= 8 ? number.end - 8 : 0);
    const std::size_t width = number.end - begin;
    const std::string field = std::string(width > value.size() ? width - value.size() : 0, ' ') + value;
    text.replace(begin, width, field);
    return "line " + std::to_string(number.line + 1) + ", columns " +
           std::to_string(begin - lines[number.line].begin + 1) + "-" +
           std::to_string(number.end - lines[number.line].begin) + " set to \"" + field + "\"";
  }

  std::mt19937 gen_;  // its sequence is fixed by the standard
};

// ---- runs -----------------------------------------------------------------------

struct Outcome {
  enum Kind { NormalEnd, FatalStop, FileLayerStop, LongRun, Fault } kind = Fault;
  std::string why;  // for a fault
};

// The model days of the console's progress lines ("JDAY =   101.000 ...").
std::vector<double> progress_days(const std::string& out) {
  std::vector<double> days;
  for (std::size_t at = out.find("JDAY ="); at != std::string::npos; at = out.find("JDAY =", at + 1))
    days.push_back(std::strtod(out.c_str() + at + 6, nullptr));
  return days;
}

// A report of the address, leak or undefined-behaviour sanitizer (their
// warnings, such as an allocation refused under the memory bound, are none).
bool sanitizer_report(const std::string& err) {
  for (const char* mark : {"ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:", "SUMMARY: "})
    if (err.find(mark) != std::string::npos) return true;
  return false;
}

// The program started in a directory, with standard output and error in files.
class Running {
 public:
  explicit Running(const std::filesystem::path& dir) {
    const std::string where = dir.string();
    const std::string out = (dir / ".stdout").string();
    const std::string err = (dir / ".stderr").string();
    const char* program = KV_PROGRAM_PATH;
#ifdef KV_TEST_ADDRESS_SANITIZER
    // The sanitizer's allocator reports an allocation it cannot make unless
    // it may give nothing; the program then fails as without it.
    const std::string options =
        "ASAN_OPTIONS=allocator_may_return_null=1:max_allocation_size_mb=" + std::to_string(kAllocationMegabytes);
    char* const env[] = {const_cast<char*>(options.c_str()), nullptr};
#else
    char* const env[] = {nullptr};
#endif
    char* const argv[] = {const_cast<char*>(program), nullptr};
    started_ = std::chrono::steady_clock::now();
    pid_ = ::fork();
    if (pid_ == 0) {
      // Only calls that are safe between fork and exec.
      if (::chdir(where.c_str()) != 0) ::_exit(120);
      const int in_fd = ::open("/dev/null", O_RDONLY);
      const int out_fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      const int err_fd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (in_fd < 0 || out_fd < 0 || err_fd < 0) ::_exit(121);
      ::dup2(in_fd, 0);
      ::dup2(out_fd, 1);
      ::dup2(err_fd, 2);
#ifndef KV_TEST_ADDRESS_SANITIZER
      // (A sanitized program needs far more address space than it uses.)
      const rlimit memory{static_cast<rlim_t>(kMemoryBytes), static_cast<rlim_t>(kMemoryBytes)};
      ::setrlimit(RLIMIT_AS, &memory);
#endif
      ::execve(program, argv, env);
      ::_exit(122);
    }
  }

  // True once the run has ended or has been stopped at its time.
  bool done() {
    if (pid_ <= 0) return true;
    int raw = 0;
    if (::waitpid(pid_, &raw, WNOHANG) == pid_) {
      raw_ = raw;
      pid_ = 0;
      return true;
    }
    if (std::chrono::steady_clock::now() - started_ > kRunTime) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, &raw, 0);
      timed_out_ = true;
      pid_ = 0;
      return true;
    }
    return false;
  }

  Outcome outcome(const kvtest::ModelDir& dir) const {
    const std::string out = dir.read(".stdout");
    const std::string err = dir.read(".stderr");
    const std::string record = dir.exists("kv.err") ? dir.read("kv.err") : "";
    const std::string abnormal = std::string(kv::io::ABNORMAL_TERMINATION_LINE) + "\n";
    const bool abnormal_end =
        out.size() >= abnormal.size() && out.compare(out.size() - abnormal.size(), abnormal.size(), abnormal) == 0;
    auto fault = [&](const std::string& why) {
      return Outcome{Outcome::Fault, why + "\n    stdout: " + out.substr(out.size() > 300 ? out.size() - 300 : 0) +
                                         "\n    stderr: " + err.substr(0, 600) +
                                         "\n    kv.err: " + record.substr(0, 300)};
    };
    if (timed_out_) {
      // A run whose model day still moved on was only asked for a long time
      // (an end day far off); one whose day stood still hangs.
      const std::vector<double> days = progress_days(out);
      if (days.size() >= 2 && days.back() > days.front() && err.empty()) return {Outcome::LongRun, ""};
      return fault("no end within " + std::to_string(kRunTime.count()) + " s, the model day standing still");
    }
    if (pid_ < 0) return fault("the program could not be started");
    if (WIFSIGNALED(raw_)) return fault("ended by signal " + std::to_string(WTERMSIG(raw_)));
    if (sanitizer_report(err)) return fault("a sanitizer report");
    const int status = WIFEXITED(raw_) ? WEXITSTATUS(raw_) : -1;
    if (status == 0) {
      if (out.find("Normal termination") == std::string::npos || !err.empty() || dir.exists("kv.err"))
        return fault("exit 0 without a clean normal end");
      return {Outcome::NormalEnd, ""};
    }
    if (status != 1) return fault("exit status " + std::to_string(status));
    if (abnormal_end) {
      if (record.empty()) return fault("the abnormal-termination line without a record in kv.err");
      if (record.find("internal error") != std::string::npos) return fault("an internal error");
      if (!err.empty()) return fault("a fatal stop with standard error output");
      return {Outcome::FatalStop, ""};
    }
    if (err.empty()) return fault("exit 1 with nothing said");
    return {Outcome::FileLayerStop, ""};
  }

 private:
  pid_t pid_ = -1;
  int raw_ = 0;
  bool timed_out_ = false;
  std::chrono::steady_clock::time_point started_;
};

struct Case {
  std::string change;
  std::unique_ptr<kvtest::ModelDir> dir;
  std::unique_ptr<Running> running;
};

TEST(MutationTest, EveryMutatedCopyEndsInOneOfTheProgramsThreeWays) {
  const Files model = kvtest::small_reservoir_files();
  {
    // The model itself runs to its normal end.
    kvtest::ModelDir dir("mutation_base");
    kvtest::write_files(dir, model);
    Running base(dir.path());
    while (!base.done()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const Outcome o = base.outcome(dir);
    ASSERT_EQ(o.kind, Outcome::NormalEnd) << "the small reservoir itself: " << o.why;
  }

  Mutator mutator(kSeed);
  std::vector<Case> cases(kCount);
  for (Case& c : cases) {
    auto [files, change] = mutator.next(model);
    c.change = change;
    c.dir = std::make_unique<kvtest::ModelDir>("mutation");
    kvtest::write_files(*c.dir, files);
  }

  // A few runs at a time, each in its own process.
  const std::size_t parallel = std::clamp<std::size_t>(std::thread::hardware_concurrency(), 2, 8);
  int counts[5] = {};
  std::vector<std::string> faults;
  std::size_t next = 0;
  std::vector<std::size_t> running;
  while (next < cases.size() || !running.empty()) {
    while (next < cases.size() && running.size() < parallel) {
      cases[next].running = std::make_unique<Running>(cases[next].dir->path());
      running.push_back(next++);
    }
    for (std::size_t r = 0; r < running.size();) {
      Case& c = cases[running[r]];
      if (!c.running->done()) {
        ++r;
        continue;
      }
      const Outcome o = c.running->outcome(*c.dir);
      ++counts[o.kind];
      if (o.kind == Outcome::Fault)
        faults.push_back("copy " + std::to_string(running[r]) + ", " + c.change + ": " + o.why);
      c.dir.reset();
      running.erase(running.begin() + static_cast<std::ptrdiff_t>(r));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }

  std::printf(
      "mutation test: seed %u, %d mutated copies: %d normal ends, %d fatal stops, %d file-layer stops, "
      "%d long runs cut at their time, %d faults\n",
      kSeed, kCount, counts[Outcome::NormalEnd], counts[Outcome::FatalStop], counts[Outcome::FileLayerStop],
      counts[Outcome::LongRun], counts[Outcome::Fault]);
  for (const std::string& f : faults) ADD_FAILURE() << f;
}

// Found by the mutation test: 99999999 generic constituents ask for arrays of
// 0.8 GB (99999999 reals) and 38 GB (48 cells of 99999999 reals), which fit
// in the address space but not in the memory bound. The first allocation that fails ends the run with its message;
// under the sanitizer the allocator's refusal no longer ends it in a report.
TEST(MutationTest, DimensionsBeyondTheMemoryEndWithTheAllocationMessage) {
  Files model = kvtest::small_reservoir_files();
  std::string& con = model["kv_con.npt"];
  const std::string groups = "GROUPS       NGC     NSS     NAL     NEP    NBOD\n               0";
  con.replace(con.find(groups), groups.size(), "GROUPS       NGC     NSS     NAL     NEP    NBOD\n        99999999");
  kvtest::ModelDir dir("mutation_memory");
  kvtest::write_files(dir, model);
  Running run(dir.path());
  while (!run.done()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  const Outcome o = run.outcome(dir);
  EXPECT_EQ(o.kind, Outcome::FileLayerStop) << o.why;
  const std::string err = dir.read(".stderr");
  const std::string message = "not enough memory for the model state of these dimensions\n";
  ASSERT_GE(err.size(), message.size()) << err;
  EXPECT_EQ(err.substr(err.size() - message.size()), message) << err;
  EXPECT_EQ(dir.read(".stdout"), "");
}

}  // namespace
