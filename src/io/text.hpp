// Fixed-length, blank-padded texts: switches, names, file names and print buffers.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

namespace kv {

template <std::size_t N>
struct Text {
  static constexpr std::size_t length = N;
  char c[N];

  Text() { std::memset(c, ' ', N); }
  Text(std::string_view s) { assign(s); }  // NOLINT: texts convert from literals
  Text(const char* s) { assign(s); }       // NOLINT
  Text& operator=(std::string_view s) {
    assign(s);
    return *this;
  }
  Text& operator=(const char* s) {
    assign(s);
    return *this;
  }

  // Cut to N characters or pad with blanks on the right.
  void assign(std::string_view s) {
    const std::size_t n = std::min(N, s.size());
    std::memcpy(c, s.data(), n);
    std::memset(c + n, ' ', N - n);
  }
  void clear() { std::memset(c, ' ', N); }

  std::string_view view() const { return std::string_view(c, N); }
  std::string str() const { return std::string(c, N); }
  // The text without its trailing blanks (a file name as the system opens it).
  std::string_view trimmed() const {
    std::size_t n = N;
    while (n > 0 && c[n - 1] == ' ') --n;
    return std::string_view(c, n);
  }
  bool blank() const { return trimmed().empty(); }

  char& operator[](std::size_t i) { return c[i]; }
  char operator[](std::size_t i) const { return c[i]; }

  // Compared on all N characters: the other side is padded with blanks to N, so
  // "      ON" equals a switch reading "      ON" while "ON" does not.
  friend bool operator==(const Text& a, std::string_view b) {
    if (b.size() > N) return false;
    if (std::memcmp(a.c, b.data(), b.size()) != 0) return false;
    for (std::size_t i = b.size(); i < N; ++i)
      if (a.c[i] != ' ') return false;
    return true;
  }
  friend bool operator==(const Text& a, const char* b) { return a == std::string_view(b); }
  friend bool operator==(const Text& a, const Text& b) { return std::memcmp(a.c, b.c, N) == 0; }
};

using Text1 = Text<1>;
using Text2 = Text<2>;
using Text3 = Text<3>;
using Text4 = Text<4>;
using Text6 = Text<6>;
using Text8 = Text<8>;
using Text9 = Text<9>;
using Text10 = Text<10>;
using Text12 = Text<12>;
using Text19 = Text<19>;
using Text43 = Text<43>;
using Text45 = Text<45>;
using Text72 = Text<72>;

// A mutable reference to any fixed-length text, for code generic in the length
// (the record reader fills one, the record writer prints one).
struct TextRef {
  char* data;
  std::size_t size;
  template <std::size_t N>
  TextRef(Text<N>& t) : data(t.c), size(N) {}  // NOLINT
  TextRef(char* d, std::size_t n) : data(d), size(n) {}
  std::string_view view() const { return std::string_view(data, size); }
  void assign(std::string_view s) const {
    const std::size_t n = std::min(size, s.size());
    std::memcpy(data, s.data(), n);
    std::memset(data + n, ' ', size - n);
  }
};

}  // namespace kv
