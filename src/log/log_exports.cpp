// The host's log exports: LigarLog switches the log on and off, EventoLog
// writes one line of the host's own.
#include <Vormelio.h>

#include "log/log_state.h"
#include "log/log.h"
#include "log/log_texts.h"

#include "platform/text_files.h"

#include <string.h>

int LigarLog(char *nome, int16_t nivel) {
    if (NivelLog.load(std::memory_order_relaxed) != 0) {
        NivelLog.store(0, std::memory_order_relaxed);
        // Closed under the mutex, so no write on another thread is cut off.
        MutexSistema *mutex = TomarMutexLog(MutexLogCalado);
        if (ControleLog.descritor >= 0) {
            FecharArquivoTexto(ControleLog.descritor);
            ControleLog.descritor = -1;
        }
        LiberarMutex(mutex);
        return 0;
    }
    NivelLog.store(nivel, std::memory_order_relaxed);
    MutexSistema *mutex = TomarMutexLog(MutexLogCalado);
    if (__atomic_load_n(&ControleLog.aberturaPendente, __ATOMIC_ACQUIRE)) {
        // A null name keeps the name in force.
        if (nome) {
            strncpy(ControleLog.copiaNome, nome, TAM_COPIA_NOME - 1);
            ControleLog.copiaNome[TAM_COPIA_NOME - 1] = '\0';
            ControleLog.nomeLog = ControleLog.copiaNome;
        }
    } else {
        __atomic_store_n(&ControleLog.aberturaPendente, 1, __ATOMIC_RELEASE);
    }
    LiberarMutex(mutex);
    return 0;
}

int EventoLog(int nivel, char *texto) {
    GravarLog(nivel, LINHA_EVENTO_LOG, texto ? texto : "(null)");
    return 0;
}
