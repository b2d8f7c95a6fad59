// One column of an array whose first index is the layer: the cells of a
// segment, or the layers of one direction and waterbody. The transport loops
// take a column once per segment and address it by layer only, so the inner
// loops run over contiguous storage; the layer is checked in checked builds.
#pragma once

#include "state/array.hpp"

namespace kv::transport {

template <class T>
class Column {
 public:
  Column() = default;
  Column(T* first, Index layers) : first_(first), layers_(layers) {}
  T& operator[](Index k) const {
#ifdef KV_BOUNDS_CHECK
    if (k < 1 || k > layers_) array_index_fault(k, 0, layers_);
#endif
    return first_[k - 1];
  }

 private:
  T* first_ = nullptr;
  Index layers_ = 0;
};

// The column of `a` at the given trailing indices (segment; or direction and
// waterbody; or segment and direction).
template <class T, int R, class... I>
Column<T> column(const ArrayRef<T, R>& a, I... trailing) {
  return Column<T>(&a(1, trailing...), a.extent(0));
}

}  // namespace kv::transport
