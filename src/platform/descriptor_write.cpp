// Descriptor writes by Windows-form paths.
#include "platform/descriptor_write.h"

#include <errno.h>
#include <unistd.h>

// Repeats write from where the last one stopped, retrying when a signal interrupts; a quantidade
// of zero returns 0 without calling write, a negative one gives EINVAL.
int32_t GravarDescritor(int descritor, const void *origem, int32_t quantidade) {
    if (quantidade < 0) {
        errno = EINVAL;
        return -1;
    }
    int32_t gravados = 0;
    while (gravados < quantidade) {
        ssize_t n = write(descritor, (const char *)origem + gravados, (size_t)(quantidade - gravados));
        if (n < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        if (n == 0) break;
        gravados += (int32_t)n;
    }
    return gravados;
}
