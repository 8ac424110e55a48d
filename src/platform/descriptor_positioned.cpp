// Positioned descriptor access.
#include "platform/descriptor_positioned.h"

#include <errno.h>
#include <unistd.h>

// Reads with pread, repeated after short reads and interruptions, so the descriptor's own offset
// plays no part; the other two functions do move it.
int32_t LerDescritorEm(int descritor, void *destino, int32_t quantidade, int64_t posicao) {
    if (quantidade < 0 || posicao < 0) {
        errno = EINVAL;
        return -1;
    }
    int32_t lidos = 0;
    while (lidos < quantidade) {
        ssize_t n = pread(descritor, (char *)destino + lidos, (size_t)(quantidade - lidos), (off_t)(posicao + lidos));
        if (n < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        if (n == 0) break;
        lidos += (int32_t)n;
    }
    return lidos;
}

int64_t PosicionarDescritor(int descritor, int64_t deslocamento, int origem) {
    return (int64_t)lseek(descritor, (off_t)deslocamento, origem);
}

int EsvaziarDescritor(int descritor) {
    if (ftruncate(descritor, 0) != 0) return -1;
    // ftruncate leaves the offset where it was; writing from there would leave a gap of zeros.
    return lseek(descritor, 0, SEEK_SET) == 0 ? 0 : -1;
}
