// The log's level and process-wide state, with fixed initial values: no
// code runs at load time.
#include "log/log_state.h"
#include "log/log.h"
#include "log/log_texts.h"

#include "platform/console.h"

std::atomic<int16_t> NivelLog{0};

EstadoLog ControleLog = {
    1,            // open pending
    -1,           // no file
    "Vormelio",   // the library's own name
    {0}, {0}, {0},
    -1,           // no line has passed the writer yet
    nullptr,
    {0, nullptr, nullptr},
    {0, nullptr, nullptr},
    nullptr,
    0,
};

// A failure to create (or wait for) the mutex, reported as the use asks: NULL.
static MutexSistema *FalharMutexLog(UsoMutexLog uso, int esperando, int erro) {
    if (uso == MutexLogCalado) return nullptr;
    char texto[256];
    const char *t = TextoErroRuntime(erro, texto, sizeof texto);
    if (uso == MutexLogEscrita)
        EscreverErroPadrao(esperando ? ERRO_ESPERAR_MUTEX_ESCRITA : ERRO_CRIAR_MUTEX_ESCRITA, erro, t);
    else
        EscreverErroPadrao(esperando ? ERRO_ESPERAR_MUTEX_ABERTURA : ERRO_CRIAR_MUTEX_ABERTURA, erro, t);
    NivelLog.store(0, std::memory_order_relaxed);
    return nullptr;
}

MutexSistema *TomarMutexLog(UsoMutexLog uso) {
    int erro = 0;
    MutexSistema *mutex = ObterMutexUnico(&ControleLog.mutex, &erro);
    if (!mutex) return FalharMutexLog(uso, 0, erro);
    erro = EsperarMutex(mutex);
    if (erro != 0) return FalharMutexLog(uso, 1, erro);
    return mutex;
}
