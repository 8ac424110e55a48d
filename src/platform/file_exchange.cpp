// Checked replacement through an exchange of names.
#include "platform/file_exchange.h"

#include "platform/file_replace.h"
#include "platform/paths.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

static int EDestino(const char *sistema, const IdentidadeArquivo *esperada);
static int PodeSerSubstituido(const char *sistema);

int SubstituirArquivoConferido(const char *origem, const char *destino, const IdentidadeArquivo *esperada) {
    char de[TAM_CAMINHO_SISTEMA], para[TAM_CAMINHO_SISTEMA];
    if (CaminhoSistema(origem, de, sizeof de) != 0 || CaminhoSistema(destino, para, sizeof para) != 0) {
        errno = ENAMETOOLONG;
        return -1;
    }
    if (PodeSerSubstituido(para) != 0) return -1;
    if (GravarArquivoNoDisco(de) != 0) return -1;
    if (renameat2(AT_FDCWD, de, AT_FDCWD, para, RENAME_EXCHANGE) == 0) {
        // origem's name now holds what stood at destino.
        if (!EDestino(de, esperada)) {
            renameat2(AT_FDCWD, de, AT_FDCWD, para, RENAME_EXCHANGE);
            errno = ESTALE;
            return -1;
        }
        unlink(de);
    } else {
        int erro = errno;
        if (erro == ENOENT) {
            // destino is gone (origem was just flushed, so it is there).
            errno = ESTALE;
            return -1;
        }
        if (erro != EINVAL && erro != ENOSYS && erro != EOPNOTSUPP) {
            errno = erro;
            return -1;
        }
        if (!EDestino(para, esperada)) {
            errno = ESTALE;
            return -1;
        }
        if (rename(de, para) != 0) return -1;
    }
    // The new name lives in the folder: flush it too, so that it survives a crash.
    GravarPastaNoDisco(para);
    return 0;
}

void ComecarGravacaoNoDisco(int descritor) { sync_file_range(descritor, 0, 0, SYNC_FILE_RANGE_WRITE); }

// 1 when the name holds the file of that identity, unchanged.
static int EDestino(const char *sistema, const IdentidadeArquivo *esperada) {
    IdentidadeArquivo agora;
    return IdentidadeCaminho(sistema, &agora) == 0 && MesmaIdentidade(&agora, esperada);
}

// 0 when the file may be replaced: one the caller could open for writing and
// that is not read-only, as the system's own move refuses a read-only file.
// A name that holds nothing, or no regular file, passes, for the exchange and
// its identity check to report it.
static int PodeSerSubstituido(const char *sistema) {
    struct stat st;
    if (lstat(sistema, &st) != 0) return errno == ENOENT ? 0 : -1;
    return S_ISREG(st.st_mode) ? ArquivoGravavel(sistema, &st) : 0;
}
