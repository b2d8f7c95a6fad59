// Multi-dimensional arrays of the model state: contiguous storage, 1-based
// indices, first index fastest (column order), extents stored with the data.
// An ArrayRef is a non-owning window with its own extents (the named views and
// any routine argument); an Array owns its storage and is an ArrayRef onto it.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <type_traits>

namespace kv {

using Index = std::int64_t;

// The most bytes one array, or the whole state, can take: the largest object
// size a program can address.
inline constexpr Index MAX_STATE_BYTES = PTRDIFF_MAX;

// The number of elements of the extents (each below 0 counting as 0) into
// `count`, and false when the elements of `element_size` bytes would take
// more than MAX_STATE_BYTES: every product is checked before it is formed.
template <std::size_t R>
bool element_count(const std::array<Index, R>& extents, std::size_t element_size, Index& count) {
  const Index size = static_cast<Index>(element_size);
  Index n = 1;
  for (Index e : extents) {
    if (e <= 0) {
      count = 0;
      return true;
    }
    if (n > MAX_STATE_BYTES / size / e) return false;
    n *= e;
  }
  count = n;
  return true;
}

[[noreturn]] inline void array_index_fault(Index i, int dim, Index extent) {
  std::fprintf(stderr, "array index %lld out of range 1..%lld in dimension %d\n",
               static_cast<long long>(i), static_cast<long long>(extent), dim + 1);
  std::abort();
}

template <class T, int R>
class ArrayRef {
  static_assert(R >= 1, "arrays have at least one index");

 public:
  using value_type = T;
  static constexpr int rank = R;

  ArrayRef() { ext_.fill(0); }
  ArrayRef(T* data, const std::array<Index, R>& ext) : data_(data), ext_(ext) {}

  Index extent(int d) const { return ext_[static_cast<std::size_t>(d)]; }
  const std::array<Index, R>& extents() const { return ext_; }
  Index size() const {
    Index n = 1;
    for (Index e : ext_) n *= e;
    return n;
  }
  bool empty() const { return size() == 0; }
  T* data() const { return data_; }
  T* begin() const { return data_; }
  T* end() const { return data_ + size(); }

  template <class... I>
  T& operator()(I... idx) const {
    static_assert(sizeof...(I) == R, "wrong number of indices");
    return data_[offset({static_cast<Index>(idx)...})];
  }

  // Plane k of the last index, with the same leading extents and storage.
  ArrayRef<T, R - 1> plane(Index k) const
    requires(R > 1)
  {
    std::array<Index, R - 1> e{};
    for (int d = 0; d < R - 1; ++d) e[d] = ext_[d];
    check(k, R - 1);
    const Index n = ArrayRef<T, R - 1>(nullptr, e).size();
    return ArrayRef<T, R - 1>(n == 0 ? nullptr : data_ + (k - 1) * n, e);
  }

  // Planes first..last of the last index (a group of consecutive slices); an
  // empty range gives an empty view that never points past the storage.
  ArrayRef<T, R> planes(Index first, Index last) const {
    std::array<Index, R> e = ext_;
    e[R - 1] = last >= first ? last - first + 1 : 0;
    if (e[R - 1] == 0) return ArrayRef<T, R>(nullptr, e);
    check(first, R - 1);
    check(last, R - 1);
    Index n = 1;
    for (int d = 0; d < R - 1; ++d) n *= ext_[d];
    return ArrayRef<T, R>(n == 0 ? nullptr : data_ + (first - 1) * n, e);
  }

  void fill(const T& v) const {
    const Index n = size();
    for (Index i = 0; i < n; ++i) data_[i] = v;
  }

 protected:
  T* data_ = nullptr;
  std::array<Index, R> ext_;

  static void check([[maybe_unused]] Index i, [[maybe_unused]] int d, [[maybe_unused]] Index e) {
#ifdef KV_BOUNDS_CHECK
    if (i < 1 || i > e) array_index_fault(i, d, e);
#endif
  }
  void check(Index i, int d) const { check(i, d, ext_[static_cast<std::size_t>(d)]); }

  Index offset(const std::array<Index, R>& idx) const {
    Index off = 0;
    Index stride = 1;
    for (int d = 0; d < R; ++d) {
      check(idx[d], d);
      off += (idx[d] - 1) * stride;
      stride *= ext_[d];
    }
    return off;
  }
};

template <class T, int R>
class Array : public ArrayRef<T, R> {
 public:
  Array() = default;
  Array(const Array&) = delete;
  Array& operator=(const Array&) = delete;
  Array(Array&&) = default;
  Array& operator=(Array&&) = default;

  // Size the array; an extent below 0 counts as 0. Every element gets `v`.
  // Extents too large to hold throw std::bad_array_new_length and storage
  // the system cannot give std::bad_alloc (the program entry reports both);
  // the array is then left as it was.
  template <class... E>
  void resize(E... extents) {
    static_assert(sizeof...(E) == R, "wrong number of extents");
    resize_to(std::array<Index, R>{static_cast<Index>(extents)...});
  }
  void resize_to(std::array<Index, R> ext, const T& v = T{}) {
    for (auto& e : ext)
      if (e < 0) e = 0;
    Index n = 0;
    if (!element_count(ext, sizeof(T), n)) throw std::bad_array_new_length();
    T* storage = nullptr;
    if (n > 0) {
      // Without exceptions from the allocator itself: an allocator that gives
      // nothing (as a sanitizer's can be told to) fails as one that throws.
      storage = new (std::nothrow) T[static_cast<std::size_t>(n)];
      if (storage == nullptr) throw std::bad_alloc();
    }
    store_.reset(storage);
    this->data_ = store_.get();
    this->ext_ = ext;
    for (Index i = 0; i < n; ++i) this->data_[i] = v;
  }

 private:
  std::unique_ptr<T[]> store_;
};

// Copies every element of `from` into `to` in storage order (from, to: the
// order of std::copy). The two have the same extents; a bounds-checked build
// stops on a mismatch.
template <class T, int R>
void copy_whole(const ArrayRef<T, R>& from, const ArrayRef<T, R>& to) {
#ifdef KV_BOUNDS_CHECK
  if (from.extents() != to.extents()) array_index_fault(to.size(), R - 1, from.size());
#endif
  const T* in = from.data();
  std::copy(in, in + from.size(), to.data());
}

// Asks the cache for the lines of n values from `first` ahead of their use,
// for reading or, with ForWriting, for writing, where many columns are
// streamed at once and in turn; reads and changes nothing.
template <bool ForWriting = false, class T>
void prefetch_values(const T* first, Index n) {
  constexpr Index line_bytes = 64;
  const char* bytes = reinterpret_cast<const char*>(first);
  const Index size = n * static_cast<Index>(sizeof(T));
  for (Index b = 0; b < size; b += line_bytes) __builtin_prefetch(bytes + b, ForWriting ? 1 : 0);
  if (size > 0) __builtin_prefetch(bytes + size - 1, ForWriting ? 1 : 0);
}

}  // namespace kv
