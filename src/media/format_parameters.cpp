// The parameter area: the 14-line record that every generation or update
// appends, and the reading of the area's lines.
#include <string.h>

#include "media/format.h"

int64_t TamanhoRegistroParametros(const char *const valores[LinhasRegistroParametros]) {
    int64_t total = 0;
    for (int i = 0; i < LinhasRegistroParametros; i++)
        total += (int64_t)(valores[i] ? strlen(valores[i]) : 0) + 2;
    return total > MaxValorNumericoCabecalho ? -1 : total;
}

void FormatarRegistroParametros(const char *const valores[LinhasRegistroParametros],
                                char *destino) {
    for (int i = 0; i < LinhasRegistroParametros; i++) {
        size_t n = valores[i] ? strlen(valores[i]) : 0;
        memcpy(destino, valores[i] ? valores[i] : "", n);
        destino += n;
        *destino++ = '\r';
        *destino++ = '\n';
    }
}

int ProximaLinhaParametros(const char *area, int32_t tamanho, int32_t *posicao,
                           const char **inicio, int32_t *comprimento) {
    int32_t p = *posicao;
    if (p >= tamanho) return 0;
    const char *cr = (const char *)memchr(area + p, '\r', (size_t)(tamanho - p));
    if (!cr) return -1;
    *inicio = area + p;
    *comprimento = (int32_t)(cr - (area + p));
    // The byte after the CR is the LF; a CR at the very end has none.
    int32_t proxima = p + *comprimento + 2;
    *posicao = proxima > tamanho ? tamanho : proxima;
    return 1;
}
