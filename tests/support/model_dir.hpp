// A scratch model directory for tests that run the korvandela program on files
// written by the test, and read back what it writes.
#pragma once

#include <sys/wait.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace kvtest {

// The lines of a text, without their newlines; a last line without one counts.
inline std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    out.push_back(text.substr(start, end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return out;
}

struct ProgramResult {
  int status = -1;
  std::string out;  // standard output
  std::string err;  // standard error
};

class ModelDir {
 public:
  explicit ModelDir(const std::string& tag) {
    static std::atomic<int> counter{0};
    path_ = std::filesystem::temp_directory_path() /
            ("kv_" + tag + "_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~ModelDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  ModelDir(const ModelDir&) = delete;
  ModelDir& operator=(const ModelDir&) = delete;

  const std::filesystem::path& path() const { return path_; }

  void write(const std::string& name, const std::string& text) const {
    std::ofstream f(path_ / name, std::ios::binary);
    f << text;
  }
  std::string read(const std::string& name) const {
    std::ifstream f(path_ / name, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
  }
  bool exists(const std::string& name) const { return std::filesystem::exists(path_ / name); }

  // Copies every file of a model directory of the repository into this one.
  void copy_example(const std::string& model) const {
    const auto from = std::filesystem::path(KV_EXAMPLES_DIR) / model;
    for (const auto& e : std::filesystem::directory_iterator(from))
      std::filesystem::copy(e.path(), path_ / e.path().filename(),
                            std::filesystem::copy_options::overwrite_existing);
  }

  // Replaces, in file `name`, each text that occurs exactly once.
  void edit(const std::string& name, const std::vector<std::pair<std::string, std::string>>& edits) const {
    std::string text = read(name);
    for (const auto& [from, to] : edits) {
      const std::size_t at = text.find(from);
      ASSERT_NE(at, std::string::npos) << from;
      ASSERT_EQ(text.find(from, at + 1), std::string::npos) << from;
      text.replace(at, from.size(), to);
    }
    write(name, text);
  }

  // Runs korvandela in this directory with no arguments.
  ProgramResult run() const {
    const std::string cmd = "cd '" + path_.string() + "' && '" + std::string(KV_PROGRAM_PATH) +
                            "' >.stdout 2>.stderr </dev/null";
    ProgramResult r;
    const int raw = std::system(cmd.c_str());
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    r.out = read(".stdout");
    r.err = read(".stderr");
    std::filesystem::remove(path_ / ".stdout");
    std::filesystem::remove(path_ / ".stderr");
    return r;
  }

 private:
  std::filesystem::path path_;
};

}  // namespace kvtest
