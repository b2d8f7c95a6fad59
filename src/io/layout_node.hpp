// The parsed form of a record layout and the one walk over it that the writer
// and the reader share: repeat counts, groups, ":" and the reversion to the
// last top-level group when the values or targets outlast the layout.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "io/record.hpp"

namespace kv::io {

struct LayoutNode {
  enum class Kind : std::uint8_t {
    Group,     // n( ... )
    Integer,   // Iw
    Fixed,     // Fw.d
    Exponent,  // Ew.d
    General,   // Gw.d
    Logical,   // Lw
    Text,      // Aw, or A (width 0: the value's or target's own length)
    Skip,      // nX (width = n)
    Column,    // Tn (width = n)
    Slash,     // /
    Colon,     // :
    Literal,   // "..." or '...'
  };
  Kind kind = Kind::Group;
  int repeat = 1;
  int width = 0;
  int decimals = 0;
  bool has_data = false;   // Group: a data descriptor stands somewhere inside
  std::size_t reversion = 0;  // root: the item at which a reversion resumes
  bool reversion_has_data = false;  // root: the items from `reversion` on read or write values
  std::string literal;
  std::vector<LayoutNode> items;

  bool is_data() const {
    return kind == Kind::Integer || kind == Kind::Fixed || kind == Kind::Exponent || kind == Kind::General ||
           kind == Kind::Logical || kind == Kind::Text;
  }
};

// The descriptor as the layout wrote it ("I8", "F8.2", "A"), for messages.
std::string descriptor_text(const LayoutNode& node);

// The walk. A visitor provides:
//   bool more() const        values or targets remain
//   void data(const LayoutNode&)     one value or target through a data descriptor
//   void position(const LayoutNode&) nX or Tn
//   void literal(const LayoutNode&)
//   void next_line()         "/" and the new line of a reversion
enum class WalkFlow : std::uint8_t { Go, Stop };

template <class V>
WalkFlow walk_items(const LayoutNode* first, const LayoutNode* last, V& v) {
  for (const LayoutNode* n = first; n != last; ++n) {
    switch (n->kind) {
      case LayoutNode::Kind::Group:
        for (int r = 0; r < n->repeat; ++r) {
          if (walk_items(n->items.data(), n->items.data() + n->items.size(), v) == WalkFlow::Stop)
            return WalkFlow::Stop;
        }
        break;
      case LayoutNode::Kind::Colon:
        if (!v.more()) return WalkFlow::Stop;
        break;
      case LayoutNode::Kind::Slash:
        for (int r = 0; r < n->repeat; ++r) v.next_line();
        break;
      case LayoutNode::Kind::Literal:
        v.literal(*n);
        break;
      case LayoutNode::Kind::Skip:
      case LayoutNode::Kind::Column:
        v.position(*n);
        break;
      default:
        for (int r = 0; r < n->repeat; ++r) {
          if (!v.more()) return WalkFlow::Stop;
          v.data(*n);
        }
        break;
    }
  }
  return WalkFlow::Go;
}

// Runs the whole layout: once from the start, then, while values remain, on a
// new line from the reversion point to the end, as often as needed.
template <class V>
void walk_layout(const Layout& layout, V& v) {
  const LayoutNode& root = layout.root();
  const LayoutNode* begin = root.items.data();
  const LayoutNode* end = begin + root.items.size();
  if (walk_items(begin, end, v) == WalkFlow::Stop || !v.more()) return;
  if (!root.reversion_has_data)
    throw std::logic_error("layout \"" + layout.text() + "\": more values than the layout has fields for, "
                           "and no field to go on with");
  for (;;) {
    v.next_line();
    if (walk_items(begin + root.reversion, end, v) == WalkFlow::Stop || !v.more()) return;
  }
}

// Number texts shared by the fixed-column and the free-format reader.
enum class NumberStatus : std::uint8_t { Ok, Bad, Range };
// `s` holds no blanks. An integer: an optional sign and digits.
NumberStatus parse_integer_text(std::string_view s, std::int32_t& out);
// A real: an optional sign, digits with or without a decimal point, then an
// optional exponent (E, D, or a bare sign, followed by digits). Without a point
// the last `implied_decimals` digits are decimals; the exponent applies after
// that scaling.
NumberStatus parse_real_text(std::string_view s, int implied_decimals, double& out);

// Message pieces of the file layer, one wording for both readers.
// "<file> line <n>, columns <a>-<b>" ("column <a>" when a == b), columns 1-based.
std::string field_place(const LineInput& in, std::size_t first_column, std::size_t last_column);
// Throws "<file> line <n>: the file ends inside a record", n the last line the file has.
[[noreturn]] void throw_end_of_file(const LineInput& in);
// Reads the next line into `line` without a trailing CR; false at the end of the file.
bool read_clean_line(LineInput& in, std::string& line);

}  // namespace kv::io
