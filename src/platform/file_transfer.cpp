// File copy and move on POSIX calls: complete copies renamed into place.
#include "platform/file_transfer.h"

#include "platform/file_replace.h"
#include "platform/paths.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

// Copies go through CopiarCaminhos, which opens and checks the source, has PrepararArquivoNovo
// make the new file, fills it with CopiarConteudo and lets ConcluirArquivoNovo name it. A move
// tries a plain rename first and falls back on that copy only when the rename reports EXDEV.
// Cleanup calls can change errno, so the code of the failure is saved before them and restored
// afterwards.
static int CopiarCaminhos(const char *origem, const char *destino, int falharSeExistir);
static int CopiarConteudo(int de, int para);

int CopiarArquivoSistema(const char *origem, const char *destino, int falharSeExistir) {
    char de[TAM_CAMINHO_SISTEMA];
    if (!origem || !*origem || !destino || !*destino) {
        errno = ENOENT;
        return -1;
    }
    if (CaminhoSistema(origem, de, sizeof de) != 0) return -1;
    return CopiarCaminhos(de, destino, falharSeExistir);
}

int MoverArquivoSistema(const char *origem, const char *destino) {
    if (!origem || !*origem || !destino || !*destino) {
        errno = ENOENT;
        return -1;
    }
    if (RenomearSemSubstituir(origem, destino) == 0) return 0;
    if (errno != EXDEV) return -1;
    char de[TAM_CAMINHO_SISTEMA];
    if (CaminhoSistema(origem, de, sizeof de) != 0) return -1;
    struct stat st;
    if (lstat(de, &st) != 0) return -1;
    // lstat does not follow links, so a symbolic link is refused here just as a folder is: only a
    // regular file crosses file systems.
    if (!S_ISREG(st.st_mode)) {
        errno = EXDEV;
        return -1;
    }
    if (CopiarCaminhos(de, destino, 1) != 0) return -1;
    if (unlink(de) != 0) {
        int erro = errno;
        char para[TAM_CAMINHO_SISTEMA];
        if (CaminhoSistema(destino, para, sizeof para) == 0) unlink(para);
        errno = erro;
        return -1;
    }
    return 0;
}

// origem in system form, destino as the caller gave it. The copy has no
// name until it is complete and written through.
static int CopiarCaminhos(const char *origem, const char *destino, int falharSeExistir) {
    // Without O_NONBLOCK, opening a FIFO that has no writer would wait here, before fstat can
    // refuse it. A link at origem is followed.
    int de = open(origem, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (de < 0) return -1;
    struct stat st;
    int estado = fstat(de, &st);
    // A FIFO or a device would never end (or never begin): only files copy.
    if (estado != 0 || !S_ISREG(st.st_mode)) {
        int erro = estado != 0 ? errno : S_ISDIR(st.st_mode) ? EISDIR : EACCES;
        close(de);
        errno = erro;
        return -1;
    }
    fcntl(de, F_SETFL, fcntl(de, F_GETFL) & ~O_NONBLOCK);
    // A falharSeExistir of 1 gives 0 | 2 = 2, and 0 gives 1 | 2 = 3. Preparing and naming get the
    // same options, so both apply one rule to an existing destino.
    int opcoes = (falharSeExistir ? 0 : NovoSubstituir) | NovoGravarNoDisco;
    ArquivoNovo para;
    if (PrepararArquivoNovo(&para, destino, opcoes) != 0) {
        int erro = errno;
        close(de);
        errno = erro;
        return -1;
    }
    int resultado = CopiarConteudo(de, para.descritor);
    int erro = errno;
    close(de);
    if (resultado == 0) {
        // The times are set after the last write, which would change them again, and before
        // ConcluirArquivoNovo, which over an existing destino puts that file's permissions in
        // place of these.
        struct timespec tempos[2] = {st.st_atim, st.st_mtim};
        fchmod(para.descritor, st.st_mode & 07777);
        futimens(para.descritor, tempos);
        resultado = ConcluirArquivoNovo(&para, opcoes);
        erro = errno;
    }
    // Written through already: closing loses nothing.
    DescartarArquivoNovo(&para);
    if (resultado != 0) {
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
        // write may take less than it is given: of 65536 bytes read, 40000 may go first, and the
        // next turn offers the other 25536 from offset 40000.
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
