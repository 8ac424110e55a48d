// LogEvento: a line in the log and an information event in the system's
// event log under the program name.
#include "log/log_state.h"
#include "log/log.h"
#include "log/log_texts.h"

#include "platform/event_log.h"

#include <stdarg.h>
#include <stdio.h>

void LogEvento(const char *formato, ...) {
    char texto[256];
    va_list argumentos;
    va_start(argumentos, formato);
    if (vsnprintf(texto, sizeof texto, formato ? formato : "(null)", argumentos) < 0) texto[0] = '\0';
    va_end(argumentos);
    GravarLog(3, LINHA_LOG_EVENTO);
    GravarLog(3, LINHA_EVENTO, texto);
    RelatarEventoInformativo(ControleLog.programa[0] ? ControleLog.programa : ControleLog.nomeLog, texto);
}
