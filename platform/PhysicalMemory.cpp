/*
 * Physical memory in bytes as page count times page size from sysconf, or 0 when either cannot be
 * read.
 */
#include "PhysicalMemory.h"

#include <unistd.h>

namespace plat {

std::uint64_t PhysicalMemoryBytes()
{
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    if (pages <= 0 || pageSize <= 0)
        return 0;
    return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize);
}

} // namespace plat
