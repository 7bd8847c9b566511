// The program's memory as the page's soak run reads it (web/tests/soak.mjs): the bytes the
// allocator has handed out and not taken back, and the top of its heap, which never comes down.
// The WebAssembly memory itself has a fixed size, so these are what a leak would move. The page's
// contract exports them (web/programContract.js).
#include <malloc.h>
#include <unistd.h>

#include <cstdint>

extern "C" {

int vellmarHeapInUse()
{
    return mallinfo().uordblks;
}

std::uintptr_t vellmarHeapTop()
{
    return reinterpret_cast<std::uintptr_t>(sbrk(0));
}

} // extern "C"
