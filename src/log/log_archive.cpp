// ArquivarLog: moves the log file into the archive folder under a name that
// carries its modification time.
#include "log/log_state.h"
#include "log/log.h"

#include "platform/clock.h"
#include "platform/file_replace.h"
#include "platform/file_status.h"
#include "platform/paths.h"
#include "platform/text_files.h"

#include <stdio.h>
#include <string.h>

// Moves this process's log file into the archive folder, named by the log's base name and the
// file's local modification time. ArquivarLog does nothing unless PastaArquivoLog is set and
// exists, and otherwise tries a limited run of names until one is free.
#define NOMES_ARQUIVO 100

char PastaArquivoLog[260] = "";

int ArquivarLog(int indice) {
    if (!PastaArquivoLog[0] || indice != 0) return 0;
    if (!PastaExiste(PastaArquivoLog)) return 0;
    // Held from reading the log's name until after the rename, since LigarLog changes the log's
    // state under the same mutex.
    MutexSistema *mutex = TomarMutexLog(MutexLogCalado);
    char arquivo[TAM_NOME_BASE + 8];
    NomeArquivoLog(arquivo, sizeof arquivo);
    const char *base = ControleLog.nomeBase;
    const char *barra = UltimoSeparador(base, "\\/");
    if (barra) base = barra + 1;
    int movido = 0;
    int64_t modificacao = 0;
    if (ControleLog.nomeBase[0] && EstadoArquivo(arquivo, nullptr, &modificacao, nullptr) == 0) {
        HoraLocal h;
        HoraLocalDeInstante(modificacao, &h);
        char destino[sizeof PastaArquivoLog + TAM_NOME_BASE + 40];
        // The first try, at -1, has no suffix; the next ones end in -00 to -98, which makes 100
        // names.
        for (int contador = -1; contador < NOMES_ARQUIVO - 1; contador++) {
            if (contador < 0)
                snprintf(destino, sizeof destino, "%s%c%s_%04d%02d%02d-%02d%02d%02d%s",
                         PastaArquivoLog, '\\', base, h.ano, h.mes, h.dia, h.hora, h.minuto,
                         h.segundo, ".LOG");
            else
                snprintf(destino, sizeof destino, "%s%c%s_%04d%02d%02d-%02d%02d%02d-%02d%s",
                         PastaArquivoLog, '\\', base, h.ano, h.mes, h.dia, h.hora, h.minuto,
                         h.segundo, contador, ".LOG");
            // A status of 0 means the name is taken, so the next is tried. A failed rename is not
            // retried: the loop ends and movido stays 0.
            if (EstadoArquivo(destino, nullptr, nullptr, nullptr) == 0) continue;
            movido = RenomearSemSubstituir(arquivo, destino) == 0;
            break;
        }
    }
    LiberarMutex(mutex);
    return movido;
}
