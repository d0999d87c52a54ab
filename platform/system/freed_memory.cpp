#include "platform/system/freed_memory.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace tamsor::platform {

void ReturnFreedMemory() {
#if defined(__GLIBC__)
    // Every arena, the worker threads' included; free pages inside a heap are
    // handed back too, not only the top.
    malloc_trim(0);
#endif
}

}  // namespace tamsor::platform
