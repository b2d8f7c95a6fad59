// A copy of the whole model state, item by item as the state table declares
// it, and the comparison of two copies bit for bit: every scalar, array and
// named view of the KV_* rows of src/state/tables/*.def, and the title lines.
// The comparison names the items that differ, with the first differing element
// of each, so that a test can show exactly what two runs do not share.
//
// A named view shares its parent's storage: a difference inside a view is
// reported under the view and under its parent; an excused view excuses the
// parent's elements it covers, and nothing else of the parent.
#pragma once

#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "state/model_state.hpp"

namespace kvtest {

class StateImage {
 public:
  explicit StateImage(const kv::ModelState& s) {
#define KV_SCALAR(TYPE, NAME, INITIAL, UNIT, MEANING) add(#NAME, "", 0, &s.NAME, 1);
#define KV_ARRAY(TYPE, NAME, RANK, EXTENTS, UNIT, MEANING) add(#NAME, "", 0, s.NAME.data(), s.NAME.size());
#define KV_VIEW(TYPE, NAME, RANK, PARENT, SLICE, UNIT, MEANING) add_view(#NAME, #PARENT, s.NAME, s.PARENT);
#define KV_VIEW_GROUP(TYPE, NAME, RANK, PARENT, FIRST, LAST, UNIT, MEANING) add_view(#NAME, #PARENT, s.NAME, s.PARENT);
#include "state/tables/all_tables.def"
#undef KV_SCALAR
#undef KV_ARRAY
#undef KV_VIEW
#undef KV_VIEW_GROUP
    for (kv::Index k = 1; k <= s.TITLE.extent(0); ++k)
      add(("TITLE(" + std::to_string(k) + ")").c_str(), "", 0, &s.TITLE(k), 1);
  }

  // The items whose bytes differ between the two images (named as in the
  // state table, "TITLE(11)" for a title line), each with its first differing
  // element and the two values there; items named in `excused` are left out,
  // and a parent array whose differing elements all lie in excused views.
  // An item whose extents differ between the images is reported as such.
  friend std::vector<std::string> differences(const StateImage& a, const StateImage& b,
                                              const std::set<std::string>& excused) {
    std::vector<std::string> out;
    for (std::size_t n = 0; n < a.items_.size(); ++n) {
      const Item& x = a.items_[n];
      const Item& y = b.items_[n];
      if (excused.count(x.name) != 0) continue;
      if (x.bytes.size() != y.bytes.size()) {
        out.push_back(x.name + ": " + std::to_string(x.bytes.size() / x.element) + " elements against " +
                      std::to_string(y.bytes.size() / y.element));
        continue;
      }
      long first = -1;
      for (std::size_t e = 0; e < x.bytes.size() / x.element; ++e) {
        if (std::memcmp(&x.bytes[e * x.element], &y.bytes[e * x.element], x.element) == 0) continue;
        if (x.parent.empty() && a.covered_by_excused_view(x.name, e * x.element, excused)) continue;
        first = static_cast<long>(e);
        break;
      }
      if (first < 0) continue;
      const std::size_t at = static_cast<std::size_t>(first) * x.element;
      out.push_back(x.name + " element " + std::to_string(first) + " (storage order): " + x.show(&x.bytes[at]) +
                    " against " + y.show(&y.bytes[at]));
    }
    return out;
  }

 private:
  enum class Kind { real, integer, logical, text };
  struct Item {
    std::string name;
    std::string parent;       // a view's parent; empty for a scalar or an owned array
    std::size_t offset = 0;   // a view's first byte within its parent
    std::size_t element = 1;  // bytes per element
    Kind kind = Kind::text;
    std::vector<unsigned char> bytes;

    std::string show(const unsigned char* p) const {
      char buf[64];
      switch (kind) {
        case Kind::real: {
          double v;
          std::memcpy(&v, p, sizeof v);
          std::snprintf(buf, sizeof buf, "%.17g", v);
          return buf;
        }
        case Kind::integer: {
          kv::integer v;
          std::memcpy(&v, p, sizeof v);
          return std::to_string(v);
        }
        case Kind::logical:
          return *p != 0 ? "T" : "F";
        case Kind::text:
          return "\"" + std::string(reinterpret_cast<const char*>(p), element) + "\"";
      }
      return "?";
    }
  };

  template <class T>
  static Kind kind_of() {
    if constexpr (std::is_same_v<T, kv::real>) return Kind::real;
    else if constexpr (std::is_same_v<T, kv::integer>) return Kind::integer;
    else if constexpr (std::is_same_v<T, kv::logical>) return Kind::logical;
    else return Kind::text;
  }

  template <class T>
  void add(const char* name, const char* parent, std::size_t offset, const T* data, kv::Index count) {
    Item item;
    item.name = name;
    item.parent = parent;
    item.offset = offset;
    item.element = sizeof(T);
    item.kind = kind_of<T>();
    const std::size_t n = static_cast<std::size_t>(count > 0 ? count : 0) * sizeof(T);
    item.bytes.resize(n);
    if (n != 0) std::memcpy(item.bytes.data(), data, n);
    items_.push_back(std::move(item));
  }

  template <class V, class P>
  void add_view(const char* name, const char* parent, const V& view, const P& of) {
    const std::size_t offset = view.data() == nullptr ? 0
                                                      : static_cast<std::size_t>(reinterpret_cast<const char*>(view.data()) -
                                                                                 reinterpret_cast<const char*>(of.data()));
    add(name, parent, offset, view.data(), view.size());
  }

  // True when byte `at` of owned array `parent` lies in one of its views
  // that is excused.
  bool covered_by_excused_view(const std::string& parent, std::size_t at, const std::set<std::string>& excused) const {
    for (const Item& v : items_)
      if (v.parent == parent && excused.count(v.name) != 0 && at >= v.offset && at < v.offset + v.bytes.size())
        return true;
    return false;
  }

  std::vector<Item> items_;
};

}  // namespace kvtest
