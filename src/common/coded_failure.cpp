// Coded failure messages: into the caller's buffer and the log.
#include "common/coded_failure.h"

#include "common/text.h"

#include <stdarg.h>
#include <stdio.h>

int ReportarFalha(int codigo, char *msg, int tamMsg, const char *formato, ...) {
    char texto[16];
    snprintf(texto, sizeof texto, "E#C%04d", codigo);
    va_list argumentos;
    va_start(argumentos, formato);
    ReportarMensagemCodificada(3, texto, msg, tamMsg, formato, argumentos);
    va_end(argumentos);
    return -1;
}

void LimparMensagem(char *msg, int tamMsg) {
    if (msg && tamMsg > 0) msg[0] = '\0';
}
