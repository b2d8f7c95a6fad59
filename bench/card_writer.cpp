// Lines and lists of the fixed-column files, written through the record layer.
#include "card_writer.hpp"

#include <algorithm>

namespace kvbench {

// Both methods put the label first in the value list, and every line of a list goes out through
// line.
void CardWriter::line(std::string_view label, std::string_view fields, std::span<const kv::io::Value> values) {
  std::vector<kv::io::Value> all;
  all.reserve(values.size() + 1);
  all.emplace_back(label);
  all.insert(all.end(), values.begin(), values.end());
  // T9 jumps to column 9 after a label of any shorter length.
  const std::string layout = fields.empty() ? std::string("(A)") : "(A,T9," + std::string(fields) + ")";
  kv::io::write_record(file_, kv::io::layout(layout), all);
}

void CardWriter::list(std::string_view label, std::string_view field, std::span<const kv::io::Value> values) {
  // The repeat count covers a full line; 20 values give lines of 9, 9 and 2.
  const std::string fields = "9" + std::string(field);
  if (values.empty()) line(label, "", {});
  for (std::size_t at = 0; at < values.size(); at += 9)
    line(label, fields, values.subspan(at, std::min<std::size_t>(9, values.size() - at)));
}

}  // namespace kvbench
