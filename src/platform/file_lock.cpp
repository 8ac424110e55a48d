// Exclusive locks of open files and file identities.
#include "platform/file_lock.h"

#include "platform/paths.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

// Takes a flock without waiting and reduces stat results to four numbers, by which a caller can
// tell whether a path still names the file it holds, unchanged. Both identity readers fill the
// structure through Identidade, so their results can be compared by MesmaIdentidade.
static void Identidade(const struct stat *st, IdentidadeArquivo *identidade);

int TravarDescritorExclusivo(int descritor) {
    int r;
    do {
        r = flock(descritor, LOCK_EX | LOCK_NB);
    } while (r != 0 && errno == EINTR);
    return r == 0 ? 0 : -1;
}

int DuplicarDescritor(int descritor) { return fcntl(descritor, F_DUPFD_CLOEXEC, 0); }

int IdentidadeDescritor(int descritor, IdentidadeArquivo *identidade) {
    struct stat st;
    if (fstat(descritor, &st) != 0) return -1;
    Identidade(&st, identidade);
    return 0;
}

int IdentidadeCaminho(const char *caminho, IdentidadeArquivo *identidade) {
    char sistema[TAM_CAMINHO_SISTEMA];
    if (CaminhoSistema(caminho, sistema, sizeof sistema) != 0) {
        // Tells a null path from one that could not be converted.
        errno = caminho ? ENAMETOOLONG : EINVAL;
        return -1;
    }
    struct stat st;
    if (stat(sistema, &st) != 0) return -1;
    Identidade(&st, identidade);
    return 0;
}

int MesmaIdentidade(const IdentidadeArquivo *a, const IdentidadeArquivo *b) {
    // Writing in place keeps device and inode, so size and time must match too.
    return a->Dispositivo == b->Dispositivo && a->Inode == b->Inode && a->Tamanho == b->Tamanho &&
           a->ModificacaoNs == b->ModificacaoNs;
}

static void Identidade(const struct stat *st, IdentidadeArquivo *identidade) {
    identidade->Dispositivo = (uint64_t)st->st_dev;
    identidade->Inode = (uint64_t)st->st_ino;
    identidade->Tamanho = (int64_t)st->st_size;
    // Seconds and nanoseconds become one number: 2 s and 5 ns give 2000000005.
    identidade->ModificacaoNs = (int64_t)st->st_mtim.tv_sec * 1000000000 + st->st_mtim.tv_nsec;
}
