// EscreverLog: the writer every line passes through, under the log mutex.
// It marks level changes with banners, keeps lines of levels 1 to 7 in the
// memory log while the level is 0, and replays that memory ahead of the next
// line that reaches the file, so a line, its banner and the replay before it
// are written as one unit.
#include "log/log_state.h"
#include "log/log.h"
#include "log/log_texts.h"

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/text_files.h"

#include <stdio.h>

static int AplicarBanners(int nivel, int nivelAtual, char *inicio, int tamanho);

void EscreverLog(int nivel, const char *texto, int tamanho) {
    MutexSistema *mutex = TomarMutexLog(MutexLogEscrita);
    if (!mutex) return;
    int nivelAtual = NivelLog.load(std::memory_order_relaxed);
    char inicio[TAM_BANNER];
    int tamInicio = 0;
    if (nivelAtual != ControleLog.nivelUltimoBanner)
        tamInicio = AplicarBanners(nivel, nivelAtual, inicio, sizeof inicio);

    if (nivelAtual == 0 && nivel >= 1) {
        if (nivel <= 7 && tamanho > 0) GuardarMensagemLog(texto, tamanho);
        LiberarMutex(mutex);
        return;
    }
    if (nivel > nivelAtual) {
        LiberarMutex(mutex);
        return;
    }
    if (ControleLog.reaberturaPedida) {
        ControleLog.reaberturaPedida = 0;
        if (AbrirArquivoLog() != 0) {
            char arquivo[TAM_NOME_BASE + 8];
            NomeArquivoLog(arquivo, sizeof arquivo);
            EscreverErroPadrao(ERRO_REABRIR_LOG, ControleLog.nomeLog, arquivo);
            NivelLog.store(0, std::memory_order_relaxed);
            ControleLog.descritor = -1;
            LiberarMutex(mutex);
            return;
        }
    }
    if (ControleLog.mensagens.quantidade > 0 && ReproduzirMemoriaLog() != 0) {
        LiberarMutex(mutex);
        return;
    }
    if (ControleLog.descritor >= 0) {
        if (tamInicio > 0) EscreverArquivoTexto(ControleLog.descritor, inicio, tamInicio);
        EscreverArquivoTexto(ControleLog.descritor, texto, tamanho);
    }
    LiberarMutex(mutex);
}

void PedirReaberturaLog(void) {
    MutexSistema *mutex = TomarMutexLog(MutexLogCalado);
    ControleLog.reaberturaPedida = 1;
    LiberarMutex(mutex);
}

// A line at or below the new level gets the start banner, returned for the
// caller to write just before the line; a line above it gets the stop or the
// change banner, written at once.
static int AplicarBanners(int nivel, int nivelAtual, char *inicio, int tamanho) {
    HoraLocal h;
    ObterHoraLocal(&h);
    int anterior = ControleLog.nivelUltimoBanner;
    ControleLog.nivelUltimoBanner = nivelAtual;
    if (nivel <= nivelAtual) {
        int n = snprintf(inicio, (size_t)tamanho, BANNER_INICIO, nivelAtual, h.dia, h.mes, h.ano,
                         h.hora, h.minuto, h.segundo);
        return n < 0 ? 0 : (n < tamanho ? n : tamanho - 1);
    }
    char banner[TAM_BANNER];
    int n;
    if (anterior > 0 && nivelAtual == 0)
        n = snprintf(banner, sizeof banner, BANNER_PARADO, h.dia, h.mes, h.ano, h.hora, h.minuto,
                     h.segundo);
    else if (anterior >= 0)
        n = snprintf(banner, sizeof banner, BANNER_MUDOU, anterior, nivelAtual, h.dia, h.mes, h.ano,
                     h.hora, h.minuto, h.segundo);
    else
        return 0;
    if (n > 0 && ControleLog.descritor >= 0)
        EscreverArquivoTexto(ControleLog.descritor, banner, n < (int)sizeof banner ? n : (int)sizeof banner - 1);
    return 0;
}
