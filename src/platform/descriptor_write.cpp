// Descriptor writes by Windows-form paths.
#include "platform/descriptor_write.h"

#include "platform/paths.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

int CriarDescritorEscrita(const char *caminho) {
    char sistema[TAM_CAMINHO_SISTEMA];
    if (CaminhoSistema(caminho, sistema, sizeof sistema) != 0) {
        errno = caminho ? ENAMETOOLONG : EINVAL;
        return -1;
    }
    int descritor;
    do {
        descritor = open(sistema, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    } while (descritor < 0 && errno == EINTR);
    return descritor;
}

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
