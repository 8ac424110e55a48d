// System error texts from the C library's own descriptions.
#include "platform/system_error.h"

#include <stdio.h>
#include <string.h>

const char *TextoErroSistema(int codigo, char *saida, int tamanho) {
    if (!saida || tamanho < 1) return saida;
    char texto[256];
    const char *descricao = strerror_r(codigo, texto, sizeof texto);
    snprintf(saida, (size_t)tamanho, "%s\r\n", descricao ? descricao : "");
    return saida;
}
