// Windows-form paths turned into system paths.
#include "platform/paths.h"

#include <ctype.h>
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

// Path conversions that write into a caller's buffer and refuse what does not fit instead of
// cutting it. CaminhoSistema makes the system form that PastaCaminhoSistema then splits at its
// last '/'.
int CaminhoSistema(const char *caminho, char *saida, size_t tamanho) {
    if (!saida || tamanho == 0 || !caminho) {
        if (saida && tamanho > 0) saida[0] = '\0';
        errno = EINVAL;
        return -1;
    }
    saida[0] = '\0';
    // Only the letter and colon go, so "c:temp" becomes the relative "temp". The cast keeps
    // isalpha defined for bytes above 127.
    if (isalpha((unsigned char)caminho[0]) && caminho[1] == ':') caminho += 2;
    size_t n = strlen(caminho);
    if (n >= tamanho) {
        errno = ENAMETOOLONG;
        return -1;
    }
    for (size_t i = 0; i < n; i++) saida[i] = caminho[i] == '\\' ? '/' : caminho[i];
    saida[n] = '\0';
    return 0;
}

int ObterPastaTemporariaSistema(char *saida, size_t tamanho) {
    if (!saida || tamanho == 0) return 0;
    const char *pasta = getenv("TMPDIR");
    if (!pasta || !*pasta) pasta = "/tmp";
    size_t n = strlen(pasta);
    // pasta is not empty here, so n - 1 is a valid index.
    const char *separador = pasta[n - 1] == '/' ? "" : "/";
    int escrito = snprintf(saida, tamanho, "%s%s", pasta, separador);
    // snprintf returns the length the whole text needs, so a value of tamanho or more means it was
    // cut.
    if (escrito < 0 || (size_t)escrito >= tamanho) {
        saida[0] = '\0';
        return 0;
    }
    return escrito;
}

int CopiarNomeInteiro(const char *texto, char *saida, size_t tamanho) {
    size_t n = strlen(texto);
    if (n >= tamanho) {
        errno = ENAMETOOLONG;
        return -1;
    }
    memcpy(saida, texto, n + 1);
    return 0;
}

int PastaCaminhoSistema(const char *caminho, char *pasta, size_t tamanho) {
    const char *barra = UltimoSeparador(caminho, "/");
    // "/a/b" gives "/a", "/a" gives "/" and "a" gives ".".
    int n = !barra ? snprintf(pasta, tamanho, ".")
            : barra == caminho ? snprintf(pasta, tamanho, "/")
                                : snprintf(pasta, tamanho, "%.*s", (int)(barra - caminho), caminho);
    if (n < 0 || (size_t)n >= tamanho) {
        errno = ENAMETOOLONG;
        return -1;
    }
    return 0;
}
