// File access by Windows-form paths on POSIX descriptors and streams.
#include "platform/descriptor_files.h"

#include "platform/file_create.h"
#include "platform/paths.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

// Opens files by converted path and wraps descriptor and stream calls. Opening for reading, as a
// descriptor or a stream, goes through AbrirDescritorConferido, which opens first and then checks
// the file with fstat. Failures are reported through errno, which is saved around any close made
// on the way out. A stream made here owns its descriptor, so only the stream is closed.
int AbrirDescritorLeitura(const char *caminho) { return AbrirDescritorConferido(caminho, 0); }

int AbrirDescritorConferido(const char *caminho, int escrita) {
    char sistema[TAM_CAMINHO_SISTEMA];
    if (CaminhoSistema(caminho, sistema, sizeof sistema) != 0) return -1;
    // Opened without waiting for a FIFO's other end, then checked on the
    // descriptor, so the file checked is the file used.
    int modo = escrita ? O_WRONLY | O_NOFOLLOW : O_RDONLY;
    int d;
    do {
        // O_NOCTTY keeps a terminal opened by this path from becoming the process's controlling
        // terminal.
        d = open(sistema, modo | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    } while (d < 0 && errno == EINTR);
    if (d < 0) {
        // A FIFO without a reader refuses a non-blocking open for writing.
        if (errno == ENXIO) errno = EACCES;
        return -1;
    }
    struct stat st;
    int erro = 0;
    // The first test that applies sets erro. Folders pass for reading only; writing needs a
    // regular file with a single link. O_NONBLOCK, needed just for the open, is cleared last.
    if (fstat(d, &st) != 0)
        erro = errno;
    else if (S_ISDIR(st.st_mode) && escrita)
        erro = EISDIR;
    else if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode))
        erro = EACCES;
    else if (escrita && st.st_nlink != 1)
        erro = EMLINK;
    else if (escrita && PlantadoPorOutro(sistema, &st))
        erro = EACCES;
    else if (fcntl(d, F_SETFL, fcntl(d, F_GETFL) & ~O_NONBLOCK) != 0)
        erro = errno;
    if (erro) {
        // close may overwrite errno, so the reason is put back after it.
        close(d);
        errno = erro;
        return -1;
    }
    return d;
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
        // End of file; a short read alone does not end the loop.
        if (n == 0) break;
        lidos += n;
    }
    return lidos;
}

int FecharDescritor(int descritor) { return close(descritor); }

int DescritorSemPasta(int descritor) {
    if (descritor < 0) return -1;
    struct stat st;
    int estado = fstat(descritor, &st);
    if (estado != 0 || S_ISDIR(st.st_mode)) {
        // errno means something only when fstat failed; for a folder the code is chosen here.
        int erro = estado != 0 ? errno : EISDIR;
        close(descritor);
        errno = erro;
        return -1;
    }
    return descritor;
}

FILE *AbrirStreamDescritor(int descritor, const char *modo) { return fdopen(descritor, modo); }

int64_t PosicaoDescritor(int descritor) { return (int64_t)lseek(descritor, 0, SEEK_CUR); }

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

FILE *AbrirStreamLeitura(const char *caminho) {
    int d = AbrirDescritorLeitura(caminho);
    if (d < 0) return nullptr;
    FILE *f = fdopen(d, "rb");
    if (!f) {
        // fdopen did not take the descriptor, so it must be closed here.
        int erro = errno;
        close(d);
        errno = erro;
    }
    return f;
}

size_t LerStream(FILE *stream, void *destino, size_t quantidade) {
    return fread(destino, 1, quantidade, stream);
}

size_t GravarStream(FILE *stream, const void *origem, size_t quantidade) {
    return fwrite(origem, 1, quantidade, stream);
}

int ErroStream(FILE *stream) { return ferror(stream); }

int DescarregarStream(FILE *stream) { return fflush(stream); }

int FecharStream(FILE *stream) { return fclose(stream); }

int RemoverArquivo(const char *caminho) {
    char sistema[TAM_CAMINHO_SISTEMA];
    if (CaminhoSistema(caminho, sistema, sizeof sistema) != 0) return -1;
    return unlink(sistema);
}
