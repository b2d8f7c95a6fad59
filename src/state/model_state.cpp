/*
 * Expands the rows of the state's tables into a size test, storage, views and start values by
 * including them under different macro definitions. The scalars that extents use must be set
 * before the size test and the allocation. Start values come last, since a fill reaches only
 * arrays that have their extents and views that are bound.
 */
#include "state/model_state.hpp"

#include <algorithm>

namespace kv {

ModelState::ModelState() { TITLE.resize(11); }
ModelState::~ModelState() = default;

// Each group starts one past the previous one, so an empty group ends one below its first index
// and takes no place. With 2 generic constituents and no suspended solids, GENERIC_LAST_INDEX is
// 3, the solids run from 4 to 3, and PO4_INDEX is 4.
void ModelState::derive_constituent_axis() {
  GENERIC_LAST_INDEX = GENERIC_CONSTITUENT_COUNT + 1;
  SUSPENDED_SOLIDS_FIRST_INDEX = GENERIC_LAST_INDEX + 1;
  SUSPENDED_SOLIDS_LAST_INDEX = SUSPENDED_SOLIDS_FIRST_INDEX + SUSPENDED_SOLIDS_GROUP_COUNT - 1;
  PO4_INDEX = SUSPENDED_SOLIDS_LAST_INDEX + 1;
  NH4_INDEX = PO4_INDEX + 1;
  NO3_INDEX = NH4_INDEX + 1;
  DSI_INDEX = NO3_INDEX + 1;
  PBSI_INDEX = DSI_INDEX + 1;
  FE_INDEX = PBSI_INDEX + 1;
  LDOM_INDEX = FE_INDEX + 1;
  RDOM_INDEX = LDOM_INDEX + 1;
  LPOM_INDEX = RDOM_INDEX + 1;
  RPOM_INDEX = LPOM_INDEX + 1;
  CBOD_FIRST_INDEX = RPOM_INDEX + 1;
  CBOD_LAST_INDEX = CBOD_FIRST_INDEX + CBOD_GROUP_COUNT - 1;
  ALGAE_FIRST_INDEX = CBOD_LAST_INDEX + 1;
  ALGAE_LAST_INDEX = ALGAE_FIRST_INDEX + ALGAL_GROUP_COUNT - 1;
  DO_INDEX = ALGAE_LAST_INDEX + 1;
  TIC_INDEX = DO_INDEX + 1;
  ALKALINITY_INDEX = TIC_INDEX + 1;

  CONSTITUENT_COUNT = ALKALINITY_INDEX;
  EPIPHYTON_GROUP_EXTENT = std::max(1, EPIPHYTON_GROUP_COUNT);
  TRIBUTARY_TOTAL_COUNT = TRIBUTARY_COUNT + GATE_COUNT + SPILLWAY_COUNT + PIPE_COUNT + PUMP_COUNT;
  WITHDRAWAL_TOTAL_COUNT = WITHDRAWAL_COUNT + GATE_COUNT + SPILLWAY_COUNT + PIPE_COUNT + PUMP_COUNT;
}

namespace {

// Extents are evaluated in 64 bits so that products of counts cannot wrap.
template <class T, int R, class... E>
void size_array(Array<T, R>& a, E... extents) {
  a.resize_to(std::array<Index, R>{static_cast<Index>(extents)...});
}

// The view copies the parent's pointer and extents, so it must be bound after the parent is sized
// and again after a later resize.
template <class T, int R>
void bind_plane(ArrayRef<T, R>& view, const ArrayRef<T, R + 1>& parent, Index slice) {
  view = parent.plane(slice);
}

template <class T, int R>
void bind_group(ArrayRef<T, R>& view, const ArrayRef<T, R>& parent, Index first, Index last) {
  view = parent.planes(first, last);
}

template <class T, int R, class V>
void start_value(ArrayRef<T, R>& a, const V& v) {
  a.fill(T(v));
}
// Without this overload an owned array would match the scalar template below exactly, ahead of the
// conversion to its ArrayRef base.
template <class T, int R, class V>
void start_value(Array<T, R>& a, const V& v) {
  a.fill(T(v));
}
template <class T, class V>
void start_value(T& s, const V& v) {
  s = T(v);
}

}  // namespace

namespace {

// The bytes of the state's arrays added up in table order.
class SizeSum {
 public:
  // Adds one array; false when it, or the sum with it, is too large to hold.
  template <class... E>
  bool add(const char* extents, std::size_t element_size, E... values) {
    const std::array<Index, sizeof...(E)> ext{static_cast<Index>(values)...};
    Index count = 0;
    const bool fits = element_count(ext, element_size, count);
    const Index bytes = fits ? count * static_cast<Index>(element_size) : 0;
    // Comparing with the room left keeps the sum from overflowing; total_ never passes the limit,
    // so the difference is never negative.
    if (fits && bytes <= MAX_STATE_BYTES - total_) {
      total_ += bytes;
      return true;
    }
    fault_ = ModelState::OversizedArray{extents, std::vector<Index>(ext.begin(), ext.end()), element_size, !fits};
    return false;
  }
  const ModelState::OversizedArray& fault() const { return fault_; }

 private:
  Index total_ = 0;
  ModelState::OversizedArray fault_;
};

}  // namespace

// Strips the parentheses of a row's extents: KV_EXPAND (A, B) becomes A, B, two separate
// arguments.
#define KV_EXPAND(...) __VA_ARGS__

std::optional<ModelState::OversizedArray> ModelState::oversized_array() const {
  SizeSum sum;
#define KV_SCALAR(TYPE, NAME, INITIAL, UNIT, MEANING)
#define KV_ARRAY(TYPE, NAME, RANK, EXTENTS, UNIT, MEANING) \
  if (!sum.add(#EXTENTS, sizeof(TYPE), KV_EXPAND EXTENTS)) return sum.fault();
#define KV_VIEW(TYPE, NAME, RANK, PARENT, SLICE, UNIT, MEANING)
#define KV_VIEW_GROUP(TYPE, NAME, RANK, PARENT, FIRST, LAST, UNIT, MEANING)
#include "state/tables/all_tables.def"
#undef KV_SCALAR
#undef KV_ARRAY
#undef KV_VIEW
#undef KV_VIEW_GROUP
  return std::nullopt;
}

// Rows expand in table order; a view met before its parent is sized would bind to null and stay
// empty.
void ModelState::allocate() {
#define KV_SCALAR(TYPE, NAME, INITIAL, UNIT, MEANING)
#define KV_ARRAY(TYPE, NAME, RANK, EXTENTS, UNIT, MEANING) size_array(NAME, KV_EXPAND EXTENTS);
#define KV_VIEW(TYPE, NAME, RANK, PARENT, SLICE, UNIT, MEANING) bind_plane<TYPE, RANK>(NAME, PARENT, SLICE);
#define KV_VIEW_GROUP(TYPE, NAME, RANK, PARENT, FIRST, LAST, UNIT, MEANING) \
  bind_group<TYPE, RANK>(NAME, PARENT, FIRST, LAST);
#include "state/tables/all_tables.def"
#undef KV_SCALAR
#undef KV_ARRAY
#undef KV_VIEW
#undef KV_VIEW_GROUP
}

void ModelState::set_start_values(bool restart_in) {
// The first letter of BLOCK picks the rows of each pass, so A, B and C apply in that order
// whatever the row order, and a later block overwrites an earlier one.
#define KV_START(BLOCK, NAME, VALUE) \
  if (#BLOCK[0] == 'A') start_value(NAME, VALUE);
#include "state/tables/start_values.def"
#undef KV_START
  if (!restart_in) {
#define KV_START(BLOCK, NAME, VALUE) \
  if (#BLOCK[0] == 'B') start_value(NAME, VALUE);
#include "state/tables/start_values.def"
#undef KV_START
  }
#define KV_START(BLOCK, NAME, VALUE) \
  if (#BLOCK[0] == 'C') start_value(NAME, VALUE);
#include "state/tables/start_values.def"
#undef KV_START
}

}  // namespace kv
