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
static void PreencherStatus(const struct stat *st, StatusArquivo *status);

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

int StatusDescritor(int descritor, StatusArquivo *status) {
    struct stat st;
    if (fstat(descritor, &st) != 0) return -1;
    PreencherStatus(&st, status);
    return 0;
}

int StatusCaminho(const char *caminho, StatusArquivo *status) {
    char sistema[TAM_CAMINHO_SISTEMA];
    if (CaminhoSistema(caminho, sistema, sizeof sistema) != 0) return -1;
    struct stat st;
    if (stat(sistema, &st) != 0) return -1;
    PreencherStatus(&st, status);
    return 0;
}

int PastaExiste(const char *caminho) {
    StatusArquivo status;
    return StatusCaminho(caminho, &status) == 0 && status.pasta;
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

static void PreencherStatus(const struct stat *st, StatusArquivo *status) {
    status->tamanho = (int64_t)st->st_size;
    status->modificacao = (int64_t)st->st_mtime;
    status->pasta = S_ISDIR(st->st_mode) ? 1 : 0;
}
