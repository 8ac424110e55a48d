// New files that take their name only when complete. The file is made
// without a name (O_TMPFILE) in the destination's folder and linked in at
// the end, so a crash leaves nothing; where the file system cannot make one,
// it gets an exclusive temporary name of its own instead. A replacement is a
// rename over the old name: the old file, or any other file that shares its
// inode through a hard link, is never written into.
#include "platform/file_replace.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/file_create.h"
#include "platform/paths.h"

static int ResolverDestino(const char *sistema, int opcoes, char *final, size_t tamanho,
                           struct stat *existente);
static int DestinoAceito(const char *destino, int opcoes, char *final, size_t tamanho);
static int NomearAnonimo(const ArquivoNovo *a, const char *nome);
static int GravarNoDisco(int descritor);

int PrepararArquivoNovo(ArquivoNovo *a, const char *destino, int opcoes) {
    a->descritor = -1;
    a->anonimo = 0;
    a->temporario[0] = '\0';
    char sistema[TAM_CAMINHO_SISTEMA];
    if (CaminhoSistema(destino, sistema, sizeof sistema) != 0) return -1;
    struct stat existente;
    int r = ResolverDestino(sistema, opcoes, a->destino, sizeof a->destino, &existente);
    if (r < 0) return -1;
    if (r == 1 && !(opcoes & NovoSubstituir)) {
        errno = EEXIST;
        return -1;
    }
    char pasta[TAM_CAMINHO_SISTEMA];
    if (PastaCaminhoSistema(a->destino, pasta, sizeof pasta) != 0) return -1;
    // The nameless file is named later through /proc; without /proc it
    // could not be, so it takes a temporary name.
    if (access("/proc/self/fd", X_OK) == 0) {
        do {
            a->descritor = open(pasta, O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
        } while (a->descritor < 0 && errno == EINTR);
        if (a->descritor >= 0) {
            a->anonimo = 1;
            return 0;
        }
        if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return -1;
    }
    char raiz[TAM_CAMINHO_SISTEMA];
    if (snprintf(raiz, sizeof raiz, "%s/.vzuv", pasta) >= (int)sizeof raiz) {
        errno = ENAMETOOLONG;
        return -1;
    }
    a->descritor = CriarTemporarioExclusivo(raiz, ".temp", a->temporario, sizeof a->temporario);
    return a->descritor >= 0 ? 0 : -1;
}

int ConcluirArquivoNovo(ArquivoNovo *a, int opcoes) {
    if ((opcoes & NovoGravarNoDisco) && GravarNoDisco(a->descritor) != 0) return -1;
    int r;
    if (!(opcoes & NovoSubstituir)) {
        r = a->anonimo ? NomearAnonimo(a, a->destino) : RenomearSemSubstituir(a->temporario, a->destino);
    } else {
        char final[TAM_CAMINHO_SISTEMA];
        struct stat existente;
        int existe = ResolverDestino(a->destino, opcoes, final, sizeof final, &existente);
        if (existe < 0) return -1;
        if (existe == 1) {
            // Only a privileged process gives a file away; without that right
            // the file stays the caller's, with the permissions all the same.
            int dono = fchown(a->descritor, existente.st_uid, existente.st_gid);
            (void)dono;
            if (fchmod(a->descritor, existente.st_mode & 07777) != 0) return -1;
        }
        if (a->anonimo) {
            // A name of its own first, then the rename over the old one.
            char raiz[TAM_CAMINHO_SISTEMA];
            if (PastaCaminhoSistema(final, raiz, sizeof raiz) != 0) return -1;
            if (strlen(raiz) + 6 >= sizeof raiz) {
                errno = ENAMETOOLONG;
                return -1;
            }
            strcat(raiz, "/.vzuv");
            int d = CriarTemporarioExclusivo(raiz, ".temp", a->temporario, sizeof a->temporario);
            if (d < 0) return -1;
            close(d);
            // The name stays held until the placeholder is gone: a failed
            // removal leaves it for DescartarArquivoNovo to remove.
            if (unlink(a->temporario) != 0) return -1;
            if (NomearAnonimo(a, a->temporario) != 0) {
                a->temporario[0] = '\0';
                return -1;
            }
            a->anonimo = 0;
        }
        r = rename(a->temporario, final);
    }
    if (r != 0) return -1;
    a->temporario[0] = '\0';
    a->anonimo = 0;
    if (opcoes & NovoGravarNoDisco) GravarPastaNoDisco(a->destino);
    return 0;
}

int NomearArquivoPronto(const char *temporario, const char *destino, int opcoes) {
    ArquivoNovo a;
    a.anonimo = 0;
    a.temporario[0] = '\0';
    if (CaminhoSistema(temporario, a.temporario, sizeof a.temporario) != 0 ||
        DestinoAceito(destino, opcoes, a.destino, sizeof a.destino) != 0)
        return -1;
    a.descritor = open(a.temporario, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (a.descritor < 0) return -1;
    int r = ConcluirArquivoNovo(&a, opcoes);
    int erro = errno;
    close(a.descritor);
    errno = erro;
    return r;
}

int DestinoPermitido(const char *destino, int opcoes) {
    char final[TAM_CAMINHO_SISTEMA];
    return DestinoAceito(destino, opcoes, final, sizeof final);
}

void DescartarArquivoNovo(ArquivoNovo *a) {
    if (a->descritor >= 0) close(a->descritor);
    a->descritor = -1;
    if (a->temporario[0]) unlink(a->temporario);
    a->temporario[0] = '\0';
}

// 0 when sistema names nothing (final is sistema), 1 when it names a file
// that may be replaced (final is that file's path, existente its status),
// -1 with errno when it may not.
static int ResolverDestino(const char *sistema, int opcoes, char *final, size_t tamanho,
                           struct stat *existente) {
    struct stat st;
    if (strlen(sistema) >= tamanho) {
        errno = ENAMETOOLONG;
        return -1;
    }
    if (lstat(sistema, &st) != 0) {
        if (errno != ENOENT) return -1;
        strcpy(final, sistema);
        return 0;
    }
    if (S_ISLNK(st.st_mode)) {
        if (!(opcoes & NovoSeguirLink) || PlantadoPorOutro(sistema, &st)) {
            errno = ELOOP;
            return -1;
        }
        char real[PATH_MAX];
        if (!realpath(sistema, real)) return -1;
        if (strlen(real) >= tamanho) {
            errno = ENAMETOOLONG;
            return -1;
        }
        strcpy(final, real);
    } else {
        strcpy(final, sistema);
    }
    // What is no regular file is never opened: opening a device may act.
    if (lstat(final, existente) != 0) return -1;
    if (!S_ISREG(existente->st_mode)) {
        errno = S_ISDIR(existente->st_mode) ? EISDIR : EACCES;
        return -1;
    }
    if (PlantadoPorOutro(final, existente)) {
        errno = EACCES;
        return -1;
    }
    if (ArquivoGravavel(final, existente) != 0) return -1;
    return 1;
}

int ArquivoGravavel(const char *sistema, const struct stat *estado) {
    // Opening for writing is the test the system itself makes of the
    // caller's right to write this file; it truncates nothing.
    int d = open(sistema, O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (d < 0) return -1;
    close(d);
    // A file that nobody may write is read-only, also for a process that
    // the system lets write anything.
    if (!(estado->st_mode & 0222)) {
        errno = EACCES;
        return -1;
    }
    return 0;
}

// A Windows-form destino that may take a new file with these options, its
// system path (where a link is taken, its target) written into final: 0,
// or -1 with errno (EEXIST for an existing one without NovoSubstituir).
static int DestinoAceito(const char *destino, int opcoes, char *final, size_t tamanho) {
    char sistema[TAM_CAMINHO_SISTEMA];
    struct stat existente;
    if (CaminhoSistema(destino, sistema, sizeof sistema) != 0) return -1;
    int r = ResolverDestino(sistema, opcoes, final, tamanho, &existente);
    if (r < 0) return -1;
    if (r == 1 && !(opcoes & NovoSubstituir)) {
        errno = EEXIST;
        return -1;
    }
    return 0;
}

static int NomearAnonimo(const ArquivoNovo *a, const char *nome) {
    char proprio[64];
    snprintf(proprio, sizeof proprio, "/proc/self/fd/%d", a->descritor);
    return linkat(AT_FDCWD, proprio, AT_FDCWD, nome, AT_SYMLINK_FOLLOW);
}

// A file system that keeps nothing to flush (a pipe, a read-only mount)
// has nothing to lose either.
static int GravarNoDisco(int descritor) {
    if (fsync(descritor) != 0 && errno != EINVAL && errno != EROFS) return -1;
    return 0;
}

int RenomearSemSubstituir(const char *origem, const char *destino) {
    char de[TAM_CAMINHO_SISTEMA], para[TAM_CAMINHO_SISTEMA];
    if (CaminhoSistema(origem, de, sizeof de) != 0 || CaminhoSistema(destino, para, sizeof para) != 0)
        return -1;
    if (renameat2(AT_FDCWD, de, AT_FDCWD, para, RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return -1;
    // A file system without the flag: a new link fails when destino exists.
    struct stat st;
    if (lstat(de, &st) != 0) return -1;
    if (S_ISDIR(st.st_mode)) {
        if (lstat(para, &st) == 0) {
            errno = EEXIST;
            return -1;
        }
        return rename(de, para);
    }
    if (link(de, para) != 0) return -1;
    return unlink(de);
}
