// The probe: an anonymous mapping, unmapped at once.
#include "platform/memoryRoom.h"

#include <sys/mman.h>

namespace vellmar {

bool memoryAvailable(std::size_t bytes)
{
    if (bytes == 0)
        return true;
    void* block = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (block == MAP_FAILED)
        return false;
    munmap(block, bytes);
    return true;
}

} // namespace vellmar
