// File access by Windows-form paths on POSIX descriptors and streams.
#include "platform/descriptor_files.h"

#include "platform/paths.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

enum { TamanhoCaminhoSistema = TAM_CAMINHO_SISTEMA };

// The system form of a path; -1 with errno when there is none.
static int Sistema(const char *caminho, char *saida, size_t tamanho) {
    if (CaminhoSistema(caminho, saida, tamanho) == 0) return 0;
    errno = caminho ? ENAMETOOLONG : EINVAL;
    return -1;
}

int EstadoArquivo64(const char *caminho, int64_t *tamanho, int *pasta) {
    char sistema[TamanhoCaminhoSistema];
    if (Sistema(caminho, sistema, sizeof sistema) != 0) return -1;
    struct stat st;
    if (stat(sistema, &st) != 0) return -1;
    if (tamanho) *tamanho = (int64_t)st.st_size;
    if (pasta) *pasta = S_ISDIR(st.st_mode) ? 1 : 0;
    return 0;
}

int AbrirDescritorLeitura(const char *caminho) {
    char sistema[TamanhoCaminhoSistema];
    if (Sistema(caminho, sistema, sizeof sistema) != 0) return -1;
    return open(sistema, O_RDONLY | O_CLOEXEC);
}

int32_t LerDescritor(int descritor, void *destino, int32_t quantidade) {
    if (quantidade < 0) {
        errno = EINVAL;
        return -1;
    }
    ssize_t n;
    do {
        n = read(descritor, destino, (size_t)quantidade);
    } while (n < 0 && errno == EINTR);
    return (int32_t)n;
}

int32_t LerDescritorInteiro(int descritor, void *destino, int32_t quantidade) {
    int32_t lidos = 0;
    while (lidos < quantidade) {
        int32_t n = LerDescritor(descritor, (char *)destino + lidos, quantidade - lidos);
        if (n < 0) return -1;
        if (n == 0) break;
        lidos += n;
    }
    return lidos;
}

int FecharDescritor(int descritor) { return close(descritor); }

FILE *AbrirStreamDescritor(int descritor, const char *modo) { return fdopen(descritor, modo); }

int64_t PosicaoDescritor(int descritor) { return (int64_t)lseek(descritor, 0, SEEK_CUR); }

int PosicionarDescritor(int descritor, int64_t posicao) {
    return lseek(descritor, (off_t)posicao, SEEK_SET) < 0 ? -1 : 0;
}

int EstadoDescritor(int descritor, int64_t *tamanho, int64_t *modificacao, uint32_t *modo,
                    int *pasta) {
    struct stat st;
    if (fstat(descritor, &st) != 0) return -1;
    if (tamanho) *tamanho = (int64_t)st.st_size;
    if (modificacao) *modificacao = (int64_t)st.st_mtime;
    if (modo) *modo = (uint32_t)st.st_mode;
    if (pasta) *pasta = S_ISDIR(st.st_mode) ? 1 : 0;
    return 0;
}

FILE *AbrirStream(const char *caminho, const char *modo) {
    char sistema[TamanhoCaminhoSistema];
    if (Sistema(caminho, sistema, sizeof sistema) != 0) return nullptr;
    return fopen(sistema, modo);
}

FILE *CriarTemporarioAoLado(const char *pasta, const char *alvo, char *nome, size_t tamanho) {
    char sistema[TamanhoCaminhoSistema];
    const char *base = alvo ? alvo : pasta;
    if (!base || Sistema(base, sistema, sizeof sistema - 16) != 0) return nullptr;
    if (alvo) {
        char *barra = strrchr(sistema, '/');
        if (barra)
            barra[1] = '\0';
        else
            strcpy(sistema, "./");
    } else {
        size_t n = strlen(sistema);
        if (n == 0 || sistema[n - 1] != '/') strcat(sistema, "/");
    }
    strcat(sistema, ".vzuvXXXXXX");
    if (strlen(sistema) >= tamanho) {
        errno = ENAMETOOLONG;
        return nullptr;
    }
    int descritor = mkostemp(sistema, O_CLOEXEC);
    if (descritor < 0) return nullptr;
    mode_t mascara = umask(022);
    umask(mascara);
    fchmod(descritor, 0666 & ~mascara);
    FILE *stream = fdopen(descritor, "wb");
    if (!stream) {
        int erro = errno;
        close(descritor);
        unlink(sistema);
        errno = erro;
        return nullptr;
    }
    memcpy(nome, sistema, strlen(sistema) + 1);
    return stream;
}

int SubstituirArquivo(const char *origem, const char *destino) {
    char de[TamanhoCaminhoSistema], para[TamanhoCaminhoSistema];
    if (Sistema(origem, de, sizeof de) != 0) return -1;
    if (Sistema(destino, para, sizeof para) != 0) return -1;
    return rename(de, para);
}

int RemoverArquivo(const char *caminho) {
    char sistema[TamanhoCaminhoSistema];
    if (Sistema(caminho, sistema, sizeof sistema) != 0) return -1;
    return unlink(sistema);
}
