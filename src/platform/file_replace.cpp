// Rename-based replacement: the destination is either the old file or the
// complete new one, never a mixture, also after a crash.
#include "platform/file_replace.h"

#include "platform/file_create.h"
#include "platform/paths.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

enum { TamanhoCaminho = TAM_CAMINHO_SISTEMA };

int MesmoVolume(const char *pasta1, const char *pasta2) {
    char a[TamanhoCaminho], b[TamanhoCaminho];
    if (CaminhoSistema(pasta1, a, sizeof a) != 0 || CaminhoSistema(pasta2, b, sizeof b) != 0)
        return 0;
    struct stat sa, sb;
    if (stat(a, &sa) != 0 || stat(b, &sb) != 0) return 0;
    return sa.st_dev == sb.st_dev;
}

int ArquivoFinal(const char *caminho, char *saida, int tamanho) {
    char sistema[TamanhoCaminho];
    if (!saida || tamanho < 1) {
        errno = EINVAL;
        return -1;
    }
    if (CaminhoSistema(caminho, sistema, sizeof sistema) != 0) return -1;
    struct stat st;
    if (lstat(sistema, &st) != 0 || !S_ISLNK(st.st_mode)) return CopiarNomeInteiro(caminho, saida, (size_t)tamanho);
    // A link another user planted in a folder open to all is not followed.
    if (PlantadoPorOutro(sistema, &st)) {
        errno = ELOOP;
        return -1;
    }
    char real[PATH_MAX];
    if (!realpath(sistema, real)) return -1;
    return CopiarNomeInteiro(real, saida, (size_t)tamanho);
}

int CopiarDonoPermissoes(int descritor, const char *modelo) {
    char sistema[TamanhoCaminho];
    if (CaminhoSistema(modelo, sistema, sizeof sistema) != 0) return -1;
    struct stat st;
    if (stat(sistema, &st) != 0) return -1;
    // Only a privileged process gives a file away; without that right the
    // file stays the caller's, with the permissions below all the same.
    int dono = fchown(descritor, st.st_uid, st.st_gid);
    (void)dono;
    return fchmod(descritor, st.st_mode & 07777);
}

int SubstituirArquivoGravado(const char *origem, const char *destino) {
    char de[TamanhoCaminho], para[TamanhoCaminho];
    if (CaminhoSistema(origem, de, sizeof de) != 0) return -1;
    if (CaminhoSistema(destino, para, sizeof para) != 0) return -1;
    if (GravarArquivoNoDisco(de) != 0) return -1;
    if (rename(de, para) != 0) return -1;
    // The rename lives in the folder: flush it too, so that it survives a crash.
    GravarPastaNoDisco(para);
    return 0;
}

int GravarArquivoNoDisco(const char *sistema) {
    int fd = open(sistema, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return -1;
    int r = fsync(fd);
    int erro = errno;
    close(fd);
    errno = erro;
    return r == 0 ? 0 : -1;
}

void GravarPastaNoDisco(const char *sistema) {
    char pasta[TAM_CAMINHO_SISTEMA];
    if (PastaCaminhoSistema(sistema, pasta, sizeof pasta) != 0) return;
    int d = open(pasta, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (d >= 0) {
        fsync(d);
        close(d);
    }
}
