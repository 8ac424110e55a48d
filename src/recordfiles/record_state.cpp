// The process-wide state of the encrypted record files and the helpers that
// their exports share.
#include "recordfiles/record_files.h"

#include <stdarg.h>
#include <stdio.h>

#include "common/host_info.h"
#include "common/text.h"
#include "log/log.h"
#include "platform/descriptor_files.h"
#include "recordfiles/record_messages.h"

ControleArquivosCripto ArquivosCripto = {-1, "", -1, "", 0};

void FalhaArquivoCripto(int codigo, char *msg, int tamMsg, const char *formato, ...) {
    // The whole message goes to the log; the caller's buffer gets it cut to fit.
    char texto[6000];
    va_list argumentos;
    va_start(argumentos, formato);
    vsnprintf(texto, sizeof texto, formato, argumentos);
    va_end(argumentos);
    FormatarMensagem(msg, tamMsg, "%s", texto);
    GravarLog(3, "E#C%04d: %s\n", codigo, texto);
}

void LimparMensagemCripto(char *msg, int tamMsg) {
    if (msg && tamMsg > 0) msg[0] = '\0';
}

void FecharDescritorCripto(int *descritor) {
    if (*descritor != -1) {
        GravarLog(3, LOG_CRIPTO_FECHANDO, *descritor);
        FecharDescritor(*descritor);
    }
    *descritor = -1;
}

int GarantirNumeroSerie(char *msg, int tamMsg) {
    if (ArquivosCripto.numeroSerie != 0) return 0;
    uint32_t serie = 0;
    if (ObterNumeroSerie(&serie, msg, tamMsg) != 0) return -1;
    ArquivosCripto.numeroSerie = serie;
    return 0;
}

int ArgumentoPresente(const void *argumento, const char *nomeArgumento, const char *funcao,
                      char *msg, int tamMsg) {
    if (argumento) return 0;
    FalhaArquivoCripto(130, msg, tamMsg, MSG_CRIPTO_ARGUMENTO_NULO, nomeArgumento, funcao);
    return -1;
}
