// Coded failure messages: into the caller's buffer and the log.
#include "common/coded_failure.h"

#include "common/text.h"

#include <stdarg.h>
#include <stdio.h>

// Turns a numeric code into a tag, 42 becoming E#C0042, and passes it on with the unexpanded
// format and arguments. The result is -1, so callers can report and return in one statement.
int ReportarFalha(int codigo, char *msg, int tamMsg, const char *formato, ...) {
    va_list argumentos;
    va_start(argumentos, formato);
    ReportarFalhaLista(codigo, msg, tamMsg, formato, argumentos);
    va_end(argumentos);
    return -1;
}

int ReportarFalhaLista(int codigo, char *msg, int tamMsg, const char *formato, va_list argumentos) {
    char texto[16];
    snprintf(texto, sizeof texto, "E#C%04d", codigo);
    ReportarMensagemCodificada(3, texto, msg, tamMsg, formato, argumentos);
    return -1;
}

void LimparMensagem(char *msg, int tamMsg) {
    // A null or zero-sized buffer is left alone.
    if (msg && tamMsg > 0) msg[0] = '\0';
}
