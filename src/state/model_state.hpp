// The model state: one record of dimensions, scalars, arrays and named views
// that every stage reads and writes by name. Each item is declared once, as a
// row of a table file in state/tables/; the members, the sizing and the named
// views all expand from those rows:
//
//   KV_SCALAR(TYPE, NAME, INITIAL, UNIT, MEANING)    a scalar with its value at construction
//   KV_ARRAY(TYPE, NAME, RANK, (EXTENT, ...), UNIT, MEANING)
//                                                    an owned array; extents are expressions
//                                                    over the state's scalars, each below 0
//                                                    counting as 0
//   KV_VIEW(TYPE, NAME, RANK, PARENT, SLICE, UNIT, MEANING)
//                                                    plane SLICE of the last index of PARENT
//   KV_VIEW_GROUP(TYPE, NAME, RANK, PARENT, FIRST, LAST, UNIT, MEANING)
//                                                    planes FIRST..LAST of PARENT's last index,
//                                                    keeping PARENT's rank
//
// UNIT is the unit of every element ("-" for counts, flags, indices, texts and
// dimensionless numbers) and MEANING what the item holds, both string literals.
//
// TYPE is one of real, integer, logical, text1 .. text72 (state/types.hpp). The
// zero start values are rows of tables/start_values.def:
//
//   KV_START(BLOCK, NAME, VALUE)   BLOCK A (every run), B (fresh run only), C (every run)
//
// where NAME is any scalar, array or view and VALUE the value every element gets.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "state/types.hpp"

namespace kv {

struct ModelState {
// Every row says its unit and its meaning: an empty text does not compile.
#define KV_DESCRIBED(NAME, UNIT, MEANING) \
  static_assert(sizeof(UNIT) > 1 && sizeof(MEANING) > 1, #NAME ": a state row needs its unit and its meaning");
#define KV_SCALAR(TYPE, NAME, INITIAL, UNIT, MEANING) \
  TYPE NAME = INITIAL;                                \
  KV_DESCRIBED(NAME, UNIT, MEANING)
#define KV_ARRAY(TYPE, NAME, RANK, EXTENTS, UNIT, MEANING) \
  Array<TYPE, RANK> NAME;                                  \
  KV_DESCRIBED(NAME, UNIT, MEANING)
#define KV_VIEW(TYPE, NAME, RANK, PARENT, SLICE, UNIT, MEANING) \
  ArrayRef<TYPE, RANK> NAME;                                    \
  KV_DESCRIBED(NAME, UNIT, MEANING)
#define KV_VIEW_GROUP(TYPE, NAME, RANK, PARENT, FIRST, LAST, UNIT, MEANING) \
  ArrayRef<TYPE, RANK> NAME;                                                \
  KV_DESCRIBED(NAME, UNIT, MEANING)
#include "state/tables/all_tables.def"
#undef KV_SCALAR
#undef KV_ARRAY
#undef KV_VIEW
#undef KV_VIEW_GROUP
#undef KV_DESCRIBED

  // Title: lines 1 to 10 from the title card, line 11 the run stamp. Read
  // before the sizing stage, so it has its fixed extent from construction.
  Array<text72, 1> TITLE;

  // Out of line: the state has some thousand members, so construction and
  // destruction are compiled once.
  ModelState();
  ~ModelState();
  ModelState(const ModelState&) = delete;
  ModelState& operator=(const ModelState&) = delete;

  // After the dimension cards: the constituent axis in table order, then the
  // counts that follow from the dimensions.
  void derive_constituent_axis();
  // An array of the state too large to hold: its extents as its row writes
  // them ("(LAYER_COUNT, SEGMENT_COUNT)"), their values, its element size, and
  // whether it is too large by itself or only with the arrays before it.
  struct OversizedArray {
    std::string extents;
    std::vector<Index> values;
    std::size_t element_size = 0;
    bool alone = true;
  };
  // The first array, in table order, whose size (or the state's size up to it)
  // would pass MAX_STATE_BYTES; nothing when the whole state can be held. Every
  // product and sum is checked before it is formed, and nothing is allocated.
  std::optional<OversizedArray> oversized_array() const;
  // Sizes every array in table order and binds the named views between the
  // first block of arrays and the rest.
  void allocate();
  // The zero start values; block B only on a fresh run.
  void set_start_values(bool restart_in);

  // The current position of the stages of branch jb of waterbody jw: the
  // waterbody and its surface layer, the branch with its current upstream
  // segment and its last segment.
  void set_branch_position(integer jw, integer jb) {
    WATERBODY_INDEX = jw;
    SURFACE_LAYER = KT(jw);
    BRANCH_INDEX = jb;
    BRANCH_FIRST_SEGMENT = CUS(jb);
    BRANCH_LAST_SEGMENT = BR_DOWNSTREAM_SEGMENT(jb);
  }
};

}  // namespace kv
