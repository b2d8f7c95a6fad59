/*
 * Reads one card at a time into the caller's targets and turns a failed check into one error
 * record and a stop. A read leaves the card's name and first line behind for the checks to quote,
 * so a card's checks belong after its own read and before the next.
 */
#include "input/cards.hpp"

#include "run/run.hpp"

namespace kv::input {

void CardReader::read(std::string_view card, std::string_view layout, const CardTargets& targets) {
  card_ = std::string(card);
  first_line_ = in_.line_number() + 1;
  io::read_record(in_, io::layout(layout), targets.span());
}

void CardReader::require(long value, long lo, long hi, int field, std::string_view name, long item) const {
  if (value >= lo && value <= hi) return;
  refuse(card_, first_line_, std::to_string(value), field, name, item,
         "must lie between " + std::to_string(lo) + " and " + std::to_string(hi));
}

void CardReader::require(bool ok, long value, int field, std::string_view name, std::string_view why,
                         long item) const {
  if (!ok) refuse(card_, first_line_, std::to_string(value), field, name, item, why);
}

void CardReader::require_real(bool ok, double value, int field, std::string_view name, std::string_view why,
                              long item) const {
  if (!ok) refuse(card_, first_line_, io::real_text(value).view(), field, name, item, why);
}

// The caller passes card and line because card_ and first_line_ hold only the last card read.
void CardReader::require_earlier(std::string_view card, long card_line, bool ok, std::string_view value, int field,
                                 std::string_view name, std::string_view why, long item) const {
  if (!ok) refuse(card, card_line, value, field, name, item, why);
}

void CardReader::refuse(std::string_view card, long card_line, std::string_view value, int field,
                        std::string_view name, long item, std::string_view why) const {
  std::string text = in_.name() + ", " + std::string(card);
  if (item > 0) text += " item " + std::to_string(item);
  text += " (from line " + std::to_string(card_line) + "), field " + std::to_string(field) + " (" +
          std::string(name) + "): the value " + std::string(value) + " " + std::string(why);
  io::write_record(run_.diagnostics.error(), io::layout("(A)"), {text});
  // Must come after the record is written and must not return, since refuse is declared
  // [[noreturn]].
  run_.diagnostics.fatal_stop("invalid value in " + std::string(card));
}

}  // namespace kv::input
