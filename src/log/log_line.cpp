// GravarLog: one timestamped line, formatted whatever its level; the writer
// decides whether it reaches the file, waits in the memory log or is dropped.
#include "log/log_state.h"
#include "log/log.h"
#include "log/log_texts.h"

#include "platform/clock.h"
#include "platform/process.h"

#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

// Formats a prefix and the caller's text into one heap buffer, then gives the line to
// EntregarLinhaLog, which sends it to EscreverLog, after a notice if it was cut. The log mutex is
// not held while formatting; the writer takes it for each call.
void GravarLog(int nivel, const char *formato, ...) {
    if (__atomic_load_n(&ControleLog.aberturaPendente, __ATOMIC_ACQUIRE) && nivel <= NivelLog.load(std::memory_order_relaxed) &&
        AbrirLog() == 1)
        return;
    HoraLocal hora;
    ObterHoraLocal(&hora);
    char *linha = (char *)malloc(TAM_LINHA_LOG);
    if (!linha) return;
    int prefixo = snprintf(linha, TAM_LINHA_LOG, PREFIXO_LINHA_LOG, hora.dia, hora.mes, hora.hora,
                           hora.minuto, hora.segundo, hora.milissegundo, ObterIdThread(), nivel);
    // Room for the text with its terminator. With a 30-character prefix it is 199969, so 199968
    // characters still fit and one more marks the line as cut.
    int espaco = MAX_LINHA_LOG + 1 - prefixo;
    va_list argumentos;
    va_start(argumentos, formato);
    int texto = vsnprintf(linha + prefixo, (size_t)espaco, formato ? formato : "(null)", argumentos);
    va_end(argumentos);
    // A failed conversion still logs the prefix alone.
    if (texto < 0) {
        linha[prefixo] = '\0';
        texto = 0;
    }
    int cortada = texto >= espaco;
    EntregarLinhaLog(nivel, linha, cortada ? MAX_LINHA_LOG : prefixo + texto, cortada);
    free(linha);
}

// The notice is a message of its own, so in the memory log it counts separately from the line.
void EntregarLinhaLog(int nivel, const char *linha, int tamanho, int cortada) {
    if (cortada) {
        char aviso[128];
        int n = snprintf(aviso, sizeof aviso, AVISO_TRUNCADO, TAM_LINHA_LOG);
        EscreverLog(nivel, aviso, n);
    }
    EscreverLog(nivel, linha, tamanho);
}
