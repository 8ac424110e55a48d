// Exclusive locks of open files and file identities.
#include "platform/file_lock.h"

#include "platform/paths.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

static void Identidade(const struct stat *st, IdentidadeArquivo *identidade);

int AbrirArquivoParaTravar(const char *caminho) {
    char sistema[TAM_CAMINHO_SISTEMA];
    if (CaminhoSistema(caminho, sistema, sizeof sistema) != 0) {
        errno = caminho ? ENAMETOOLONG : EINVAL;
        return -1;
    }
    int descritor;
    do {
        descritor = open(sistema, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    } while (descritor < 0 && errno == EINTR);
    if (descritor < 0) return -1;
    struct stat st;
    int erro = 0;
    if (fstat(descritor, &st) != 0)
        erro = errno;
    else if (!S_ISREG(st.st_mode))
        erro = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    else if (fcntl(descritor, F_SETFL, O_RDONLY) != 0)
        erro = errno;
    if (erro) {
        close(descritor);
        errno = erro;
        return -1;
    }
    return descritor;
}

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
        errno = caminho ? ENAMETOOLONG : EINVAL;
        return -1;
    }
    struct stat st;
    if (stat(sistema, &st) != 0) return -1;
    Identidade(&st, identidade);
    return 0;
}

int MesmaIdentidade(const IdentidadeArquivo *a, const IdentidadeArquivo *b) {
    return a->Dispositivo == b->Dispositivo && a->Inode == b->Inode && a->Tamanho == b->Tamanho &&
           a->ModificacaoNs == b->ModificacaoNs;
}

static void Identidade(const struct stat *st, IdentidadeArquivo *identidade) {
    identidade->Dispositivo = (uint64_t)st->st_dev;
    identidade->Inode = (uint64_t)st->st_ino;
    identidade->Tamanho = (int64_t)st->st_size;
    identidade->ModificacaoNs = (int64_t)st->st_mtim.tv_sec * 1000000000 + st->st_mtim.tv_nsec;
}
