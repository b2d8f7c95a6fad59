// Reading of "graph.npt" and the labels built from the constituent names.
#include "input/graph_file.hpp"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "input/cards.hpp"
#include "run/stages.hpp"
#include "io/layout_node.hpp"
#include "io/record.hpp"
#include "run/run.hpp"

namespace kv {

namespace {

// Lines before the first record of each block.
constexpr long kConstituentHeadLines = 3;
constexpr long kBlockHeadLines = 2;

// The line of "graph.npt" that holds hydrodynamic-field record f: every record
// takes one line.
long hydro_field_record_line(const ModelState& s, Index f) {
  return kConstituentHeadLines + s.CONSTITUENT_COUNT + kBlockHeadLines + static_cast<long>(f);
}

// The labels of constituent j, built from its long name by the convention
// "name, unit  ": the short label is the text before the first comma, part A
// the unit text after the comma and one blank up to the first pair of blanks,
// and the unit label and part B its first letter, with "mg..." printed as
// g/m^3. Positions past the end of the name count as blanks.
void build_constituent_labels(ModelState& s, Index j) {
  const std::string_view name = s.CONSTITUENT_LONG_NAME(j).view();
  const std::size_t n = name.size();
  const auto at = [&](std::size_t p) { return p >= 1 && p <= n ? name[p - 1] : ' '; };  // 1-based

  const std::size_t comma = name.find(',');
  const std::size_t c = comma == std::string_view::npos ? 0 : comma + 1;
  const std::size_t start = c + 2;
  long u = -1;
  for (std::size_t q = start; q + 1 <= n; ++q) {
    if (name[q - 1] == ' ' && name[q] == ' ') {
      u = static_cast<long>(q - start);
      break;
    }
  }

  text6 part_a;
  const std::size_t a_length = std::min<std::size_t>(static_cast<std::size_t>(u + 2), text6::length);
  for (std::size_t k = 0; k < a_length; ++k) part_a[k] = at(start + k);
  s.CONSTITUENT_LABEL_PART_A(j) = part_a;
  s.CONSTITUENT_SHORT_LABEL(j) = name.substr(0, c > 0 ? c - 1 : 0);

  const char first = part_a[0];
  text4 part_b = std::string_view(&first, 1);
  text6 unit_label = std::string_view(&first, 1);
  const bool milli = part_a[0] == 'm' && part_a[1] == 'g';
  const bool grams = part_a[0] == 'g' && part_a[1] == '/';
  if (milli) {
    unit_label = "g/m^3";
    part_b = "g";
  } else if (!grams) {
    part_b.clear();
  }
  s.CONSTITUENT_LABEL_PART_B(j) = part_b;
  s.CONSTITUENT_UNIT_LABEL(j) = unit_label;
}

// Leading blanks removed, blank-padded on the right.
template <std::size_t N>
void left_justify(Text<N>& t) {
  const std::string_view v = t.view();
  const std::size_t first = v.find_first_not_of(' ');
  const std::string copy(first == std::string_view::npos ? std::string_view() : v.substr(first));
  t = copy;
}

constexpr int kCellWidth = 10;  // the snapshot's cell text

// Empty when the text is one real field of 1 to 10 columns; else the reason.
std::string number_format_fault(std::string_view text) {
  if (text.empty()) return "is blank";
  std::string why;
  const std::optional<io::Layout> layout = io::Layout::try_parse(text, &why);
  if (!layout) return "is not a valid number format (" + why + ")";
  const io::LayoutNode& root = layout->root();
  if (root.items.size() != 1) return "is not a single number field (Fw.d, Ew.d or Gw.d)";
  const io::LayoutNode& field = root.items.front();
  const bool real = field.kind == io::LayoutNode::Kind::Fixed || field.kind == io::LayoutNode::Kind::Exponent ||
                    field.kind == io::LayoutNode::Kind::General;
  if (!real || field.repeat != 1) return "is not a single number field (Fw.d, Ew.d or Gw.d)";
  if (field.width == 0) return "has no fixed width (at most " + std::to_string(kCellWidth) + " columns)";
  if (field.width > kCellWidth)
    return "is wider than the " + std::to_string(kCellWidth) + " columns of a snapshot cell";
  return {};
}

}  // namespace

void read_graph_file(Run& run) {
  ModelState& s = run.state;
  io::TextFile& file = run.units.open_input(s.GRAPH_FILE_UNIT, GRAPH_FILE_NAME);
  input::CardReader records(run, file);
  records.read("constituent records", "(///(A43,2X,3F8.0,A8))",
               input::CardTargets().per_item(s.CONSTITUENT_COUNT, s.CONSTITUENT_LONG_NAME,
                                             s.CONSTITUENT_OUTPUT_MULTIPLIER, s.CONSTITUENT_GRAPH_VALUE_2,
                                             s.CONSTITUENT_GRAPH_VALUE_3, s.CONSTITUENT_GRAPH_SWITCH));
  records.read("hydrodynamic-field records", "(//(A43,1X,A9,2F8.0,A8))",
               input::CardTargets().per_item(s.HYDRO_FIELD_COUNT, s.HYDRO_FIELD_NAME, s.HYDRO_FIELD_FORMAT,
                                             s.HYDRO_FIELD_GRAPH_VALUE_1, s.HYDRO_FIELD_GRAPH_VALUE_2,
                                             s.HYDRO_FIELD_GRAPH_SWITCH));
  records.read("derived-constituent records", "(//(A43,2X,3F8.0,A8))",
               input::CardTargets().per_item(s.DERIVED_CONSTITUENT_COUNT, s.DERIVED_NAME,
                                             s.DERIVED_OUTPUT_MULTIPLIER, s.DERIVED_GRAPH_VALUE_2,
                                             s.DERIVED_GRAPH_VALUE_3, s.DERIVED_GRAPH_SWITCH));
  run.units.close(s.GRAPH_FILE_UNIT);

  for (Index j = 1; j <= s.CONSTITUENT_COUNT; ++j) build_constituent_labels(s, j);
  for (Index f = 1; f <= s.HYDRO_FIELD_COUNT; ++f) left_justify(s.HYDRO_FIELD_FORMAT(f));
}

void check_hydro_field_formats(Run& run) {
  const ModelState& s = run.state;
  for (Index f = 1; f <= s.HYDRO_FIELD_COUNT; ++f) {
    bool printed = false;
    for (Index w = 1; w <= s.WATERBODY_COUNT && !printed; ++w)
      printed = s.SNAPSHOT_ON(w) && s.HYDRO_FIELD_OUTPUT_ON(f, w);
    if (!printed) continue;
    const std::string_view text = s.HYDRO_FIELD_FORMAT(f).trimmed();
    const std::string fault = number_format_fault(text);
    if (fault.empty()) continue;
    io::write_record(run.diagnostics.error(), io::layout("(A)"),
                     {std::string(GRAPH_FILE_NAME) + " line " + std::to_string(hydro_field_record_line(s, f)) +
                      ", hydrodynamic field " + std::to_string(f) + ": the number format (HYDRO_FIELD_FORMAT) \"" +
                      std::string(text) + "\" " + fault});
    run.diagnostics.fatal_stop("invalid number format in " + std::string(GRAPH_FILE_NAME));
  }
}

}  // namespace kv
