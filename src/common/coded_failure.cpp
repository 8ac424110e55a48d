// Coded failure messages: into the caller's buffer and the log.
#include "common/coded_failure.h"

#include "common/text.h"
#include "log/log.h"

#include <stdarg.h>
#include <stdio.h>

enum { TamanhoMensagemCompleta = 10000 };

int ReportarFalha(int codigo, char *msg, int tamMsg, const char *formato, ...) {
    char texto[TamanhoMensagemCompleta];
    va_list argumentos;
    va_start(argumentos, formato);
    vsnprintf(texto, sizeof texto, formato, argumentos);
    va_end(argumentos);
    FormatarMensagem(msg, tamMsg, "%s", texto);
    GravarLog(3, "E#C%04d: %s\n", codigo, texto);
    return -1;
}

void LimparMensagem(char *msg, int tamMsg) {
    if (msg && tamMsg > 0) msg[0] = '\0';
}
