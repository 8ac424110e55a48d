// Heap copies of texts and the name and folder parts of a Windows-form path.
#include "common/text.h"

#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "log/log.h"
#include "platform/paths.h"

// Replaces a heap copy of a text that the caller owns, and cuts the file name or the folder out of
// a path with backslashes. AlocarCopiar frees what *destino holds, so it must be null or come from
// malloc. The two path functions split at the last backslash, copy their part into the caller's
// buffer and return that buffer, or null when it is missing or has no room.
void AlocarCopiar(char **destino, const char *origem) {
    if (!destino) return;
    GravarLog(5, "    AlocarCopiar(%x, %s)\n", (unsigned)(uintptr_t)*destino,
              origem ? origem : "(null)");
    // The old text is released before origem is copied, so origem must not point into it.
    free(*destino);
    *destino = nullptr;
    if (!origem || !*origem) return;
    size_t tamanho = strlen(origem) + 1;
    char *copia = (char *)malloc(tamanho);
    // Without memory the destination stays null, as for an empty origin.
    if (copia) memcpy(copia, origem, tamanho);
    *destino = copia;
}

char *ObterNomeArquivo(const char *caminho, char *saida, int tamanho) {
    if (tamanho < 1) {
        GravarLog(0, "E#C3000: Erro interno! %d\n", tamanho);
        return nullptr;
    }
    if (!saida) return nullptr;
    if (!caminho) caminho = "";
    const char *barra = UltimoSeparador(caminho, "\\");
    const char *nome = barra ? barra + 1 : caminho;
    size_t comprimento = strlen(nome);
    // A name that does not fit is logged but still returned cut: b.txt with tamanho 5 gives b.tx.
    if (comprimento > (size_t)tamanho - 1) {
        if (barra)
            GravarLog(0, "E#C3002: Erro interno! %d x %d\n", (int)comprimento, tamanho);
        else
            GravarLog(0, "E#C3001: Erro interno! %d x %d\n", (int)comprimento, tamanho);
    }
    CopiarParteCortada(saida, tamanho, nome, comprimento);
    return saida;
}

char *ObterDiretorioArquivo(const char *caminho, char *saida, int tamanho) {
    if (tamanho < 1) {
        GravarLog(0, "E#C3003: Erro interno! %d\n", tamanho);
        return nullptr;
    }
    if (!saida) return nullptr;
    if (!caminho) caminho = "";
    const char *barra = UltimoSeparador(caminho, "\\");
    // The separator is left out: C:\a\b.txt gives C:\a, and a path without a backslash gives an
    // empty folder.
    size_t comprimento = barra ? (size_t)(barra - caminho) : 0;
    if (comprimento > (size_t)tamanho - 1)
        GravarLog(0, "E#C3004: Erro interno! %d x %d\n", (int)comprimento, tamanho);
    CopiarParteCortada(saida, tamanho, caminho, comprimento);
    return saida;
}
