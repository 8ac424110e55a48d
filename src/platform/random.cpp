// Random bytes from the kernel's generator, which blocks only until it is
// seeded once after boot.
#include "platform/random.h"

#include <errno.h>
#include <sys/random.h>

int BytesAleatorios(void *destino, size_t n) {
    size_t feitos = 0;
    while (feitos < n) {
        ssize_t r = getrandom((char *)destino + feitos, n - feitos, 0);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return -1;
        feitos += (size_t)r;
    }
    return 0;
}
