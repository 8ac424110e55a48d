// ObterTamanhoArquivo: a file's size split in base 1,000,000,000.
#include "Vormelio.h"
#include "common/coded_failure.h"
#include "common/host_messages.h"
#include "log/log.h"
#include "platform/file_status.h"

#include <stdint.h>

// Looks a file up by name and returns its size as two int parts, high part times 1,000,000,000
// plus low part; on failure both outputs stay untouched.
int ObterTamanhoArquivo(char *nome, int *mais, int *menos, char *msg, int tamMsg) {
    GravarLog(3, TRACO_OBTER_TAMANHO_ARQUIVO, TextoTraco(nome), PonteiroTraco(mais),
              PonteiroTraco(menos), PonteiroTraco(msg), tamMsg);
    int64_t tamanho = 0;
    int pasta = 0;
    if (!nome || EstadoArquivo(nome, &tamanho, nullptr, &pasta) != 0)
        return ReportarFalha(716, msg, tamMsg, MSG_0716, TextoTraco(nome));
    // The runtime's status of a folder carries no size.
    if (pasta) tamanho = 0;
    // A size of 5,368,709,120 gives 5 here and 368709120 below.
    int parteAlta = (int)(tamanho / 1000000000);
    int parteBaixa = (int)(tamanho % 1000000000);
    if (mais) *mais = parteAlta;
    if (menos) *menos = parteBaixa;
    // The local parts are logged, as either output may be null.
    GravarLog(3, LOG_RETORNO_TAMANHO, parteAlta, parteBaixa);
    return 0;
}
