// What this process holds: open file descriptors, resident memory, heap in use.
#pragma once

#include <cstddef>

namespace soak {

struct ProcessUsage {
    size_t descriptors = 0;    // entries of /proc/self/fd
    size_t residentBytes = 0;  // /proc/self/statm's resident pages
    size_t heapBytes = 0;      // bytes allocated and not freed (the sanitizer's count under it)
};

ProcessUsage MeasureUsage();

}  // namespace soak
