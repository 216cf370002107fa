#include "util/Memory.h"

#include <cstdlib>

#include "report/Messages.h"

void* reallocOrDie(void* block, size_t bytes) {
    if (bytes == 0) {
        std::free(block);
        return nullptr;
    }
    void* grown = std::realloc(block, bytes);
    if (!grown) onMemoryExhausted();
    return grown;
}

#include "util/GrowableArray.h"

// An array longer than 2^32-1 elements cannot be represented: treat it as exhaustion.
void onArrayTooLarge() { onMemoryExhausted(); }
