// The executable's path from the kernel's link of the process.
#include "platform/executable.h"

#include "platform/paths.h"

#include <errno.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

// Finds the running program's path through /proc/self/exe and, separately, the last name of a path
// that lstat confirms exists. Both write into the caller's buffer and report failure through
// errno.
int ObterCaminhoExecutavel(char *caminho, int tamanho) {
    if (!caminho || tamanho < 1) {
        errno = EINVAL;
        return -1;
    }
    caminho[0] = '\0';
    char link[TAM_CAMINHO_SISTEMA + 1];
    ssize_t n = readlink("/proc/self/exe", link, sizeof link);
    if (n < 0) return -1;
    // readlink adds no terminator and cuts silently, so a filled buffer counts as too long. With
    // tamanho 10, at most 9 bytes fit.
    if (n >= (ssize_t)sizeof link || n >= tamanho) {
        errno = ENAMETOOLONG;
        return -1;
    }
    memcpy(caminho, link, (size_t)n);
    caminho[n] = '\0';
    return 0;
}

int ObterNomeEntrada(const char *caminho, char *nome, int tamanho) {
    if (!caminho || !nome || tamanho < 1) {
        errno = EINVAL;
        return -1;
    }
    char sistema[TAM_CAMINHO_SISTEMA];
    if (CaminhoSistema(caminho, sistema, sizeof sistema) != 0) return -1;
    struct stat st;
    if (lstat(sistema, &st) != 0) return -1;
    size_t n = strlen(sistema);
    while (n > 1 && sistema[n - 1] == '/') sistema[--n] = '\0';
    const char *barra = UltimoSeparador(sistema, "/");
    // /tmp/ is first cut to /tmp and gives tmp; the root has nothing after its slash and stays /.
    const char *entrada = barra && barra[1] ? barra + 1 : sistema;
    return CopiarNomeInteiro(entrada, nome, (size_t)tamanho);
}
