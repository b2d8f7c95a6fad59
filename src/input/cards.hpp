// Cards of the control file as declarations: a card is its layout (the two
// skipped lines are the layout's leading "//") and its targets, so that the
// reading code lists a card's fields as the card's table does. Every read goes
// through the record layer; the checks stop the run through "kv.err".
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "io/record.hpp"
#include "state/types.hpp"

namespace kv {
struct Run;
}

namespace kv::input {

// The places one card's values go, in the order its layout reads them.
class CardTargets {
 public:
  // Values read once (a card of a single data line).
  template <class... P>
  CardTargets& once(P*... places) {
    (add(places), ...);
    return *this;
  }
  // One data line per item: for i = 1..n, element i of each array in turn.
  template <class... A>
  CardTargets& per_item(Index n, A&... arrays) {
    for (Index i = 1; i <= n; ++i) (add(&arrays(i)), ...);
    return *this;
  }
  // Elements 1..n of a one-index array or view (a list card).
  template <class A>
  CardTargets& list(Index n, const A& array) {
    for (Index i = 1; i <= n; ++i) add(&array(i));
    return *this;
  }
  // Free form for cards whose items do not follow one pattern: fn(i, *this)
  // for i = 1..n.
  template <class F>
  CardTargets& for_items(Index n, F&& fn) {
    for (Index i = 1; i <= n; ++i) fn(i, *this);
    return *this;
  }

  std::span<const io::Target> span() const { return targets_; }
  std::size_t size() const { return targets_.size(); }

 private:
  template <class T>
  void add(T* p) {
    targets_.emplace_back(p);
  }
  std::vector<io::Target> targets_;
};

// The control file (or another card file) being read, with what the checks
// need to name the card.
class CardReader {
 public:
  CardReader(Run& run, io::LineInput& in) : run_(run), in_(in) {}

  // Reads one card by its layout into the targets.
  void read(std::string_view card, std::string_view layout, const CardTargets& targets);

  // Stops the run through "kv.err" unless lo <= value <= hi. The record names
  // the file, the card last read, the field and, for a card of several items,
  // the item (0: a card read once), and the value found.
  void require(long value, long lo, long hi, int field, std::string_view name, long item = 0) const;
  // The same for a condition the value must meet, with the reason in words.
  void require(bool ok, long value, int field, std::string_view name, std::string_view why, long item = 0) const;
  // The same for a real, quoted as read.
  void require_real(bool ok, double value, int field, std::string_view name, std::string_view why,
                    long item = 0) const;
  // The same for a field of a card read before the last one, named with the
  // first line first_line() gave after it was read: for a condition that a
  // later card makes. The value is shown as given.
  void require_earlier(std::string_view card, long card_line, bool ok, std::string_view value, int field,
                       std::string_view name, std::string_view why, long item = 0) const;

  io::LineInput& input() { return in_; }
  const std::string& card() const { return card_; }
  long first_line() const { return first_line_; }

 private:
  [[noreturn]] void refuse(std::string_view card, long card_line, std::string_view value, int field,
                           std::string_view name, long item, std::string_view why) const;
  Run& run_;
  io::LineInput& in_;
  std::string card_;
  long first_line_ = 0;  // the card's first line
};

}  // namespace kv::input
