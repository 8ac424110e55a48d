// Standard error output.
#include "platform/console.h"

#include <stdarg.h>
#include <stdio.h>
#include <string.h>

// Prints to standard error, flushing after each message, and copies system error texts into the
// caller's buffer.
void EscreverErroPadrao(const char *formato, ...) {
    va_list argumentos;
    va_start(argumentos, formato);
    vfprintf(stderr, formato, argumentos);
    va_end(argumentos);
    fflush(stderr);
}

const char *TextoErroRuntime(int numero, char *saida, size_t tamanho) {
    if (!saida || tamanho == 0) return "";
    char texto[256];
    // This strerror_r returns the text's address, which need not be texto.
    const char *descricao = strerror_r(numero, texto, sizeof texto);
    snprintf(saida, tamanho, "%s", descricao ? descricao : "");
    return saida;
}
