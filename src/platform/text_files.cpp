// Text-mode descriptors: the mode of each descriptor is remembered at its
// open, and writes to a text-mode one turn each LF into CRLF.
#include "platform/text_files.h"

#include "platform/file_create.h"
#include "platform/paths.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

// One flag a descriptor, for descriptors below the limit.
#define LIMITE_DESCRITORES 65536
static unsigned char modoTexto[LIMITE_DESCRITORES];

static int EscreverTudo(int descritor, const char *dados, size_t quantidade);

int CriarArquivoTexto(const char *caminho) {
    int descritor = CriarOuEsvaziarDescritor(caminho);
    if (descritor < 0) return -1;
    if (descritor >= LIMITE_DESCRITORES) {
        close(descritor);
        errno = EMFILE;
        return -1;
    }
    __atomic_store_n(&modoTexto[descritor], 1, __ATOMIC_RELEASE);
    return descritor;
}

int EscreverArquivoTexto(int descritor, const void *dados, int quantidade) {
    if (descritor < 0 || descritor >= LIMITE_DESCRITORES) {
        errno = EBADF;
        return -1;
    }
    if (quantidade <= 0) return 0;
    const char *origem = (const char *)dados;
    if (!__atomic_load_n(&modoTexto[descritor], __ATOMIC_ACQUIRE))
        return EscreverTudo(descritor, origem, (size_t)quantidade) == 0 ? quantidade : -1;
    // Converted in chunks; a chunk holds at most twice its source bytes.
    char convertido[8192];
    int feito = 0;
    while (feito < quantidade) {
        size_t n = 0;
        int inicio = feito;
        while (feito < quantidade && n + 2 <= sizeof convertido) {
            if (origem[feito] == '\n') convertido[n++] = '\r';
            convertido[n++] = origem[feito++];
        }
        if (EscreverTudo(descritor, convertido, n) != 0) return inicio > 0 ? inicio : -1;
    }
    return quantidade;
}

int FecharArquivoTexto(int descritor) {
    if (descritor >= 0 && descritor < LIMITE_DESCRITORES)
        __atomic_store_n(&modoTexto[descritor], 0, __ATOMIC_RELEASE);
    return close(descritor);
}

static int EscreverTudo(int descritor, const char *dados, size_t quantidade) {
    while (quantidade > 0) {
        ssize_t n = write(descritor, dados, quantidade);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return -1;
        dados += n;
        quantidade -= (size_t)n;
    }
    return 0;
}
