// The per-thread state of the encrypted record files and the helpers that
// their exports share.
#include "recordfiles/record_files.h"

#include "common/coded_failure.h"
#include "common/host_info.h"
#include "log/log.h"
#include "platform/descriptor_files.h"
#include "platform/thread_slot.h"
#include "recordfiles/record_messages.h"

// Holds each thread's own pair of descriptors, so threads do not see one another's open files.
// Both start at -1, meaning closed, and numeroSerie starts at 0, meaning not obtained yet.
thread_local ControleArquivosCripto ArquivosCripto = {-1, "", -1, "", 0, 0};

void FecharDescritorCripto(int *descritor) {
    if (*descritor != -1) {
        GravarLog(3, LOG_CRIPTO_FECHANDO, *descritor);
        // The test for -1 and the reset after it make a second close harmless, which lets the
        // readers, the close calls and the thread's end all use this helper.
        FecharDescritor(*descritor);
    }
    *descritor = -1;
}

static void FecharArquivosDaThread(void) {
    FecharDescritorCripto(&ArquivosCripto.descritorLeitura);
    FecharDescritorCripto(&ArquivosCripto.descritorGravacao);
}

static FimDeThread FimCripto = FIM_DE_THREAD(FecharArquivosDaThread);

void FecharCriptoAoTerminarThread(void) { ArmarFimDeThread(&FimCripto); }

int GarantirNumeroSerie(char *msg, int tamMsg) {
    if (ArquivosCripto.numeroSerie != 0) return 0;
    uint32_t serie = 0;
    if (ObterNumeroSerie(&serie, msg, tamMsg) != 0) return -1;
    // Stored only on success, so after a failure the next call tries again.
    ArquivosCripto.numeroSerie = serie;
    return 0;
}

int ArgumentoPresente(const void *argumento, const char *nomeArgumento, const char *funcao,
                      char *msg, int tamMsg) {
    if (argumento) return 0;
    return ReportarFalha(130, msg, tamMsg, MSG_CRIPTO_ARGUMENTO_NULO, nomeArgumento, funcao);
}
