// File status through stat(2).
#include "platform/file_status.h"

#include "platform/paths.h"

#include <sys/stat.h>

// Both functions rest on one stat call made on the converted path; PastaExiste asks only for the
// folder flag.
int EstadoArquivo(const char *caminho, int64_t *tamanho, int64_t *modificacao, int *pasta) {
    char sistema[TAM_CAMINHO_SISTEMA];
    if (CaminhoSistema(caminho, sistema, sizeof sistema) != 0) return -1;
    struct stat st;
    if (stat(sistema, &st) != 0) return -1;
    if (tamanho) *tamanho = (int64_t)st.st_size;
    if (modificacao) *modificacao = (int64_t)st.st_mtime;
    if (pasta) *pasta = S_ISDIR(st.st_mode) ? 1 : 0;
    return 0;
}

// A query that fails for whatever reason answers 0, the same as a path that is no folder.
int PastaExiste(const char *caminho) {
    int pasta = 0;
    return EstadoArquivo(caminho, nullptr, nullptr, &pasta) == 0 && pasta;
}
