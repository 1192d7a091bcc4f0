#include "ProcessUsage.h"

#include <dirent.h>
#include <malloc.h>
#include <unistd.h>

#include <cstdio>

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer's own count of the bytes allocated and not freed (its malloc
// keeps no glibc books). Declared here: its header does not come with every compiler.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace soak {
namespace {

size_t OpenDescriptors()
{
    DIR* folder = opendir("/proc/self/fd");
    if (!folder)
        return 0;
    size_t count = 0;
    while (const dirent* entry = readdir(folder))
        if (entry->d_name[0] != '.')
            ++count;
    closedir(folder);
    return count - 1;  // the listing's own descriptor
}

size_t ResidentBytes()
{
    FILE* statm = std::fopen("/proc/self/statm", "r");
    if (!statm)
        return 0;
    unsigned long size = 0;
    unsigned long resident = 0;
    const int read = std::fscanf(statm, "%lu %lu", &size, &resident);
    std::fclose(statm);
    return read == 2 ? resident * static_cast<size_t>(sysconf(_SC_PAGESIZE)) : 0;
}

size_t HeapBytes()
{
#if defined(__SANITIZE_ADDRESS__)
    return __sanitizer_get_current_allocated_bytes();
#else
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
#endif
}

}  // namespace

ProcessUsage MeasureUsage() { return {OpenDescriptors(), ResidentBytes(), HeapBytes()}; }

}  // namespace soak
