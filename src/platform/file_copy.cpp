// File copy and move on POSIX calls: complete copies renamed into place.
#include "platform/file_copy.h"

#include "platform/paths.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

// Copies a file by filling a temporary in the destination's folder and renaming it into place, so
// an interrupted copy leaves no partial file under the final name. A move first tries a rename
// that refuses an existing destination, and copies and then removes the source only when the
// rename fails with EXDEV, across file systems. Both public calls convert their paths with
// FormaSistema before the other helpers see them.
static int CopiarCaminhos(const char *origem, const char *destino, int falharSeExistir);
static int CopiarConteudo(int de, int para);
static int CriarTemporarioJunto(const char *destino, char *nome, size_t tamanho);
static int RenomearSemSubstituir(const char *origem, const char *destino);
static int FormaSistema(const char *caminho, char *saida, size_t tamanho);

int CopiarArquivoSistema(const char *origem, const char *destino, int falharSeExistir) {
    char de[TAM_CAMINHO_SISTEMA], para[TAM_CAMINHO_SISTEMA];
    if (FormaSistema(origem, de, sizeof de) != 0) return -1;
    if (FormaSistema(destino, para, sizeof para) != 0) return -1;
    return CopiarCaminhos(de, para, falharSeExistir);
}

int MoverArquivoSistema(const char *origem, const char *destino) {
    char de[TAM_CAMINHO_SISTEMA], para[TAM_CAMINHO_SISTEMA];
    if (FormaSistema(origem, de, sizeof de) != 0) return -1;
    if (FormaSistema(destino, para, sizeof para) != 0) return -1;
    if (RenomearSemSubstituir(de, para) == 0) return 0;
    if (errno != EXDEV) return -1;
    struct stat st;
    if (lstat(de, &st) != 0) return -1;
    // Only regular files cross file systems. lstat sees a link itself, so a link keeps the EXDEV
    // failure instead of becoming a copy of its target.
    if (!S_ISREG(st.st_mode)) {
        errno = EXDEV;
        return -1;
    }
    if (CopiarCaminhos(de, para, 1) != 0) return -1;
    if (unlink(de) != 0) {
        int erro = errno;
        // The source stays when it cannot be removed, so the new copy goes and the move does not
        // leave two files.
        unlink(para);
        errno = erro;
        return -1;
    }
    return 0;
}

static int CopiarCaminhos(const char *origem, const char *destino, int falharSeExistir) {
    int de = open(origem, O_RDONLY | O_CLOEXEC);
    if (de < 0) return -1;
    struct stat st;
    int estado = fstat(de, &st);
    if (estado != 0 || S_ISDIR(st.st_mode)) {
        int erro = estado != 0 ? errno : EISDIR;
        close(de);
        errno = erro;
        return -1;
    }
    struct stat alvo;
    // lstat makes even a dangling link count as existing. This check spares a useless copy;
    // RenomearSemSubstituir still refuses a name that appears while the data is copied.
    if (lstat(destino, &alvo) == 0 && (falharSeExistir || S_ISDIR(alvo.st_mode))) {
        close(de);
        errno = falharSeExistir ? EEXIST : EISDIR;
        return -1;
    }
    char temporario[TAM_CAMINHO_SISTEMA];
    int para = CriarTemporarioJunto(destino, temporario, sizeof temporario);
    if (para < 0) {
        int erro = errno;
        close(de);
        errno = erro;
        return -1;
    }
    int resultado = CopiarConteudo(de, para);
    int erro = errno;
    close(de);
    if (resultado == 0) {
        // Set after the last write, which would renew the modification time. The mode is needed
        // because mkostemp creates the file as 0600.
        struct timespec tempos[2] = {st.st_atim, st.st_mtim};
        fchmod(para, st.st_mode & 07777);
        futimens(para, tempos);
        // EINVAL and EROFS tell that this file does not support syncing, so the copy goes on.
        if (fsync(para) != 0 && errno != EINVAL && errno != EROFS) {
            resultado = -1;
            erro = errno;
        }
    }
    // close can report a delayed write error, so it is checked before the rename; an earlier
    // failure keeps its own errno.
    if (close(para) != 0 && resultado == 0) {
        resultado = -1;
        erro = errno;
    }
    if (resultado == 0) {
        resultado = falharSeExistir ? RenomearSemSubstituir(temporario, destino)
                                    : rename(temporario, destino);
        erro = errno;
    }
    if (resultado != 0) {
        unlink(temporario);
        errno = erro;
        return -1;
    }
    return 0;
}

// Every byte of de into para: 0, or -1 with errno.
static int CopiarConteudo(int de, int para) {
    static const size_t TamanhoBloco = 65536;
    char *bloco = (char *)malloc(TamanhoBloco);
    if (!bloco) {
        errno = ENOMEM;
        return -1;
    }
    int resultado = 0;
    for (;;) {
        ssize_t lidos = read(de, bloco, TamanhoBloco);
        if (lidos < 0 && errno == EINTR) continue;
        if (lidos <= 0) {
            resultado = lidos < 0 ? -1 : 0;
            break;
        }
        ssize_t gravados = 0;
        // write may take less than asked: if 40000 of 65536 bytes go out, the next turn writes the
        // other 25536 from bloco + 40000.
        while (gravados < lidos && resultado == 0) {
            ssize_t n = write(para, bloco + gravados, (size_t)(lidos - gravados));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                if (n == 0) errno = ENOSPC;
                resultado = -1;
            } else {
                gravados += n;
            }
        }
        if (resultado != 0) break;
    }
    int erro = errno;
    free(bloco);
    errno = erro;
    return resultado;
}

// An empty file of a fresh name in destino's folder, open for writing.
static int CriarTemporarioJunto(const char *destino, char *nome, size_t tamanho) {
    const char *barra = strrchr(destino, '/');
    // The slash is kept: /a/b.txt gives 3 and the name /a/.vcopia-XXXXXX, while a bare name gives
    // 0 and the current folder. Sharing the folder lets the final rename stay on one file system.
    int pasta = barra ? (int)(barra - destino + 1) : 0;
    if (snprintf(nome, tamanho, "%.*s.vcopia-XXXXXX", pasta, destino) >= (int)tamanho) {
        errno = ENAMETOOLONG;
        return -1;
    }
    return mkostemp(nome, O_CLOEXEC);
}

// Renames without ever replacing an existing destino.
static int RenomearSemSubstituir(const char *origem, const char *destino) {
    if (renameat2(AT_FDCWD, origem, AT_FDCWD, destino, RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return -1;
    // A file system without the flag: a new link fails when destino exists.
    struct stat st;
    if (lstat(origem, &st) != 0) return -1;
    // Folders cannot be hard-linked, so destino is looked up before a plain rename, which could
    // replace an empty folder.
    if (S_ISDIR(st.st_mode)) {
        if (lstat(destino, &st) == 0) {
            errno = EEXIST;
            return -1;
        }
        return rename(origem, destino);
    }
    if (link(origem, destino) != 0) return -1;
    return unlink(origem);
}

static int FormaSistema(const char *caminho, char *saida, size_t tamanho) {
    if (!caminho || !*caminho) {
        errno = ENOENT;
        return -1;
    }
    if (CaminhoSistema(caminho, saida, tamanho) != 0) {
        errno = ENAMETOOLONG;
        return -1;
    }
    return 0;
}
