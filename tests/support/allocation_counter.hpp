// A count of the allocations the test program has made so far: the program's
// global allocation functions are replaced (allocation_counter.cpp) by ones
// that count every call and take the memory from malloc.
#pragma once

namespace kvtest {

long allocations_so_far();

}  // namespace kvtest
