// Descriptor writing for files of fixed-size records.
#include "platform/record_io.h"

#include "platform/descriptor_files.h"

#include <errno.h>
#include <sys/types.h>
#include <unistd.h>

int32_t GravarRegistroDescritor(int descritor, const void *registro, int32_t quantidade,
                                int *inteiro) {
    *inteiro = 1;
    if (quantidade < 0) {
        errno = EINVAL;
        return -1;
    }
    // Where the record begins; -1 for a descriptor without offsets (a pipe),
    // which cannot be cut back.
    off_t inicio = lseek(descritor, 0, SEEK_CUR);
    ssize_t gravados;
    do {
        gravados = write(descritor, registro, (size_t)quantidade);
    } while (gravados < 0 && errno == EINTR);
    if (gravados < 0) return -1;
    if (gravados < quantidade && gravados > 0) {
        int erro = errno;
        *inteiro = inicio >= 0 && ftruncate(descritor, inicio) == 0 &&
                   lseek(descritor, inicio, SEEK_SET) == inicio;
        errno = erro;
    }
    return (int32_t)gravados;
}

int AbrirRegistrosLeitura(const char *caminho) { return DescritorSemPasta(AbrirDescritorLeitura(caminho)); }
