// Parsing of record layouts into the tree that the writer and the reader walk,
// and the cache of the layouts written in the code.
#include <cctype>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "io/layout_node.hpp"
#include "io/record.hpp"

namespace kv::io {

namespace {

constexpr int kMaxCount = 100000;  // repeat counts, widths and columns
constexpr int kMaxDecimals = 100;  // keeps every formatted number within a small buffer

// Carries the reason from any depth of nesting up to try_parse, which turns it into a plain text.
struct ParseError {
  std::string why;
};

// A recursive descent over one text: parse_list collects the items of one level, parse_item reads
// a single item and calls parse_list again for a group. pos_ is the shared cursor and only moves
// on, apart from steps back that place an error message, so an object serves for one parse() call.
// The text is held as a view and must outlive the parser.
class Parser {
 public:
  explicit Parser(std::string_view text) : s_(text) {}

  LayoutNode parse() {
    LayoutNode root;
    root.kind = LayoutNode::Kind::Group;
    skip_blanks();
    // The outer parentheses are optional: strip them when they enclose the whole text.
    std::size_t body_begin = pos_;
    std::size_t body_end = s_.size();
    while (body_end > body_begin && s_[body_end - 1] == ' ') --body_end;
    // Comparing with the matching parenthesis keeps "(I5),(F8.2)" whole, because its first '('
    // closes early. Only one pair is stripped: "((I5))" leaves the group "(I5)".
    if (body_begin < body_end && s_[body_begin] == '(' && matching_paren(body_begin) == body_end - 1) {
      ++body_begin;
      --body_end;
    }
    pos_ = body_begin;
    end_ = body_end;
    parse_list(root, false);
    // At the outer level parse_list stops at a ')' without taking it, so text left over here means
    // one without a partner.
    if (pos_ < end_) fail("an unexpected ')'");
    // Reversion resumes at the rightmost top-level group, or at the start.
    root.reversion = 0;
    // For "I5,2(F8.2),A" the items are 0, 1 and 2, and the resume point is 1. Groups nested deeper
    // are not considered.
    for (std::size_t i = root.items.size(); i-- > 0;) {
      if (root.items[i].kind == LayoutNode::Kind::Group) {
        root.reversion = i;
        break;
      }
    }
    // Tells whether the part from the resume point on can take a value at all; repeating a part
    // that cannot would use up none.
    root.reversion_has_data = false;
    for (std::size_t i = root.reversion; i < root.items.size(); ++i)
      if (root.items[i].is_data() || (root.items[i].kind == LayoutNode::Kind::Group && root.items[i].has_data))
        root.reversion_has_data = true;
    return root;
  }

 private:
  // The position counts from 1 in the whole text, outer parentheses included.
  [[noreturn]] void fail(const std::string& what) const {
    throw ParseError{what + " at character " + std::to_string(pos_ + 1)};
  }

  void skip_blanks() {
    while (pos_ < s_.size() && (s_[pos_] == ' ' || s_[pos_] == '\t')) ++pos_;
  }

  // skip_blanks is bounded by the full text, because it also runs before end_ is set. It can
  // therefore carry pos_ past end_ over trailing blanks, so the test must be >= and not ==.
  bool at_end() const { return pos_ >= end_; }
  // The zero character at the end equals no quote, parenthesis or letter, so callers can compare
  // without testing for the end first.
  char peek() const { return at_end() ? '\0' : s_[pos_]; }
  char upper() const { return static_cast<char>(std::toupper(static_cast<unsigned char>(peek()))); }

  // The position of the ')' that closes the '(' at `open`, skipping literals; npos if none.
  std::size_t matching_paren(std::size_t open) const {
    // Parentheses inside literals must not count: in "('a)',I5)" the match for the first one is
    // the last character, not the one after a. A doubled quote stays within its literal.
    int depth = 0;
    for (std::size_t i = open; i < s_.size(); ++i) {
      const char c = s_[i];
      if (c == '"' || c == '\'') {
        for (++i; i < s_.size(); ++i) {
          if (s_[i] == c) {
            if (i + 1 < s_.size() && s_[i + 1] == c)
              ++i;
            else
              break;
          }
        }
        if (i >= s_.size()) return std::string_view::npos;
      } else if (c == '(') {
        ++depth;
      } else if (c == ')') {
        if (--depth == 0) return i;
      }
    }
    return std::string_view::npos;
  }

  // An unsigned number, or -1 when no digit stands here. Blanks between the
  // digits are not allowed.
  int number() {
    skip_blanks();
    if (at_end() || !std::isdigit(static_cast<unsigned char>(peek()))) return -1;
    long v = 0;
    while (!at_end() && std::isdigit(static_cast<unsigned char>(peek()))) {
      v = v * 10 + (peek() - '0');
      // Testing after each digit also rules out overflow: v never exceeds 1000009 before the stop,
      // however long the digits run.
      if (v > kMaxCount) fail("a number larger than " + std::to_string(kMaxCount));
      ++pos_;
    }
    return static_cast<int>(v);
  }

  int required_number(const char* what) {
    // A 0 passes here, as I0 and F0.2 are accepted; descriptors that need more test for it
    // themselves.
    const int n = number();
    if (n < 0) fail(std::string("a missing ") + what);
    return n;
  }

  // Items up to the closing ')' of a group (inner) or the end of the text.
  void parse_list(LayoutNode& group, bool inner) {
    // The two flags let "I5/F8.2" and "I5,/,F8.2" through but refuse "I5 F8.2" and "I5,,F8.2". A
    // slash or colon clears both.
    bool need_separator = false;  // the last item needs a comma before the next one
    bool after_comma = false;
    for (;;) {
      skip_blanks();
      // The ')' is left for the caller. If the text ends inside a group, parse_item finds no ')'
      // after the return and reports it.
      if (at_end() || peek() == ')') {
        if (after_comma) fail("a missing item after ','");
        if (!inner && !at_end()) return;  // the caller reports the stray ')'
        return;
      }
      const char c = peek();
      if (c == ',') {
        if (!need_separator && !after_comma && group.items.empty()) fail("a ',' before the first item");
        if (after_comma) fail("a missing item between two commas");
        ++pos_;
        need_separator = false;
        after_comma = true;
        continue;
      }
      if (c == '/' || c == ':') {
        // Slashes and colons need no comma on either side.
        LayoutNode n;
        n.kind = c == '/' ? LayoutNode::Kind::Slash : LayoutNode::Kind::Colon;
        ++pos_;
        group.items.push_back(std::move(n));
        need_separator = false;
        after_comma = false;
        continue;
      }
      if (need_separator) fail("a missing ',' between two items");
      parse_item(group);
      skip_blanks();
      need_separator = true;
      after_comma = false;
    }
  }

  void parse_item(LayoutNode& group) {
    const std::size_t start = pos_;
    // -1 means that no count was written, which X, T and literals must tell apart from a written
    // one.
    const int count = number();
    skip_blanks();
    if (count == 0) {
      // Going back makes the message point at the count instead of behind it.
      pos_ = start;
      fail("a repeat count of 0");
    }
    const char c = peek();
    LayoutNode n;
    if (c == '"' || c == '\'') {
      if (count > 0) fail("a repeat count before a literal (write n('...'))");
      n.kind = LayoutNode::Kind::Literal;
      ++pos_;
      for (;;) {
        if (pos_ >= s_.size()) fail("a literal without its closing quote");
        if (s_[pos_] == c) {
          // Two quotes of the enclosing kind add one to the text: 'it''s' gives it's.
          if (pos_ + 1 < s_.size() && s_[pos_ + 1] == c) {
            n.literal += c;
            pos_ += 2;
            continue;
          }
          ++pos_;
          break;
        }
        n.literal += s_[pos_++];
      }
      if (pos_ > end_) fail("a literal without its closing quote");
      group.items.push_back(std::move(n));
      return;
    }
    if (c == '(') {
      ++pos_;
      n.kind = LayoutNode::Kind::Group;
      n.repeat = count > 0 ? count : 1;
      parse_list(n, true);
      if (peek() != ')') fail("a '(' without its ')'");
      ++pos_;
      // Inner groups are complete before their parent gets here, so looking one level down is
      // enough.
      for (const LayoutNode& item : n.items)
        if (item.is_data() || (item.kind == LayoutNode::Kind::Group && item.has_data)) n.has_data = true;
      group.items.push_back(std::move(n));
      return;
    }
    if (c == '/') {
      // n/ : n line ends.
      ++pos_;
      // Only a counted slash arrives here, since parse_list takes a bare one itself; count is
      // therefore positive.
      n.kind = LayoutNode::Kind::Slash;
      n.repeat = count;
      group.items.push_back(std::move(n));
      return;
    }
    const char letter = upper();
    if (at_end()) fail(count > 0 ? "a repeat count without a descriptor" : "a missing item");
    ++pos_;
    n.repeat = count > 0 ? count : 1;
    switch (letter) {
      case 'X':
        if (count < 0) fail("X without its count (nX)");
        n.kind = LayoutNode::Kind::Skip;
        // The number before X is a distance, not a repetition: 3X becomes one skip of width 3.
        n.width = count;
        n.repeat = 1;
        break;
      case 'T':
        if (count > 0) fail("a repeat count before T");
        n.kind = LayoutNode::Kind::Column;
        // For T the width field holds the target column, counted from 1.
        n.width = required_number("column after T");
        if (n.width < 1) fail("column 0 after T");
        break;
      case 'I':
        n.kind = LayoutNode::Kind::Integer;
        n.width = required_number("width after I");
        break;
      case 'F':
      case 'E':
      case 'G':
        n.kind = letter == 'F' ? LayoutNode::Kind::Fixed
                 : letter == 'E' ? LayoutNode::Kind::Exponent
                                 : LayoutNode::Kind::General;
        // 3F8.2 gives repeat 3, width 8 and decimals 2. F may have a width or decimals of 0, while
        // E and G need at least 1 of each.
        n.width = required_number("width");
        skip_blanks();
        if (peek() != '.') fail(std::string("a missing '.d' after ") + letter);
        ++pos_;
        n.decimals = required_number("number of decimals");
        if (n.decimals > kMaxDecimals) fail("more than " + std::to_string(kMaxDecimals) + " decimals");
        if (letter != 'F' && n.width == 0) fail(std::string("a width of 0 for ") + letter);
        if (letter != 'F' && n.decimals == 0) fail(std::string("0 digits for ") + letter);
        break;
      case 'L':
        n.kind = LayoutNode::Kind::Logical;
        n.width = required_number("width after L");
        if (n.width == 0) fail("a width of 0 for L");
        break;
      case 'A':
        n.kind = LayoutNode::Kind::Text;
        n.width = number();
        // This test must come before the next one, which stores 0 for a missing width; a written
        // A0 could not be told from A afterwards.
        if (n.width == 0) fail("a width of 0 for A");
        if (n.width < 0) n.width = 0;  // A: the text's own length
        break;
      default:
        // The cursor is already past the letter; stepping back lets peek() show it as written and
        // puts the position right.
        --pos_;
        fail(std::string("an unknown descriptor '") + peek() + "'");
    }
    group.items.push_back(std::move(n));
  }

  std::string_view s_;
  std::size_t pos_ = 0;
  std::size_t end_ = 0;
};

// With is_transparent and std::equal_to<>, the cache can be searched by a string_view without
// building a string for each lookup.
struct TextHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

}  // namespace

// On failure the reason goes to why, which may be null; on success why is left alone. Only a
// ParseError becomes an empty result, other exceptions pass through.
std::optional<Layout> Layout::try_parse(std::string_view text, std::string* why) {
  try {
    Parser p(text);
    Layout l;
    l.text_ = std::string(text);
    l.root_ = std::make_shared<const LayoutNode>(p.parse());
    return l;
  } catch (const ParseError& e) {
    if (why) *why = e.why;
    return std::nullopt;
  }
}

Layout Layout::parse(std::string_view text) {
  std::string why;
  std::optional<Layout> l = try_parse(text, &why);
  if (!l) throw std::invalid_argument("layout \"" + std::string(text) + "\": " + why);
  return std::move(*l);
}

const Layout& layout(std::string_view text) {
  // Single-threaded: a plain map; node addresses stay valid as it grows.
  static std::unordered_map<std::string, Layout, TextHash, std::equal_to<>> cache;
  auto it = cache.find(text);
  // The key is the exact text, so "I5" and "(I5)" are separate entries. A layout that does not
  // parse throws before anything is stored. Entries are never removed, which keeps the returned
  // references usable.
  if (it == cache.end()) it = cache.emplace(std::string(text), Layout::parse(text)).first;
  return it->second;
}

// The repeat count is left out: the node of 3F8.2 gives "F8.2". Kinds without a width and decimals
// in this form return straight from the switch.
std::string descriptor_text(const LayoutNode& node) {
  std::string s;
  switch (node.kind) {
    case LayoutNode::Kind::Integer: s = "I"; break;
    case LayoutNode::Kind::Fixed: s = "F"; break;
    case LayoutNode::Kind::Exponent: s = "E"; break;
    case LayoutNode::Kind::General: s = "G"; break;
    case LayoutNode::Kind::Logical: s = "L"; break;
    case LayoutNode::Kind::Text: s = "A"; break;
    case LayoutNode::Kind::Skip: return std::to_string(node.width) + "X";
    case LayoutNode::Kind::Column: return "T" + std::to_string(node.width);
    case LayoutNode::Kind::Slash: return "/";
    case LayoutNode::Kind::Colon: return ":";
    case LayoutNode::Kind::Literal: return "'" + node.literal + "'";
    case LayoutNode::Kind::Group: return "(...)";
  }
  // Width 0 stands for an A written without one; going on would give "A0", which the parser
  // refuses.
  if (node.kind == LayoutNode::Kind::Text && node.width == 0) return s;
  s += std::to_string(node.width);
  if (node.kind == LayoutNode::Kind::Fixed || node.kind == LayoutNode::Kind::Exponent ||
      node.kind == LayoutNode::Kind::General)
    s += "." + std::to_string(node.decimals);
  return s;
}

}  // namespace kv::io
