// AcharCaminhoPrograma: the folder of the host program's executable, every
// component with the name its folder holds.
#include "Vormelio.h"
#include "common/coded_failure.h"
#include "common/host_messages.h"
#include "log/log.h"
#include "platform/file_status.h"
#include "platform/executable.h"
#include "platform/paths.h"

#include <string.h>

enum { TamanhoCaminhoPrograma = 1000 };

static int Acrescentar(char *caminho, const char *peca, size_t tamPeca);

int AcharCaminhoPrograma(char *caminho, int tam, char *msg, int tamMsg, int *tamCaminho) {
    GravarLog(3, TRACO_ACHAR_CAMINHO_PROGRAMA, PonteiroTraco(caminho), tam, PonteiroTraco(msg),
              tamMsg, PonteiroTraco(tamCaminho));
    if (tamCaminho) *tamCaminho = 0;
    char modulo[TamanhoCaminhoPrograma];
    if (ObterCaminhoExecutavel(modulo, sizeof modulo) != 0)
        return ReportarFalha(700, msg, tamMsg, MSG_0700);

    // The system's path begins at the root: every piece between separators
    // is looked up in turn, and the long path takes the entry's own name.
    // Case is kept as the system gives it, so the lookups below and the
    // host's later use of the folder work on case-sensitive file systems.
    char busca[TamanhoCaminhoPrograma] = "";
    char longo[TamanhoCaminhoPrograma] = "";
    const char *p = modulo;
    while (*p) {
        while (*p == '/') p++;
        size_t tamPeca = strcspn(p, "/");
        if (tamPeca == 0) break;
        char entrada[TamanhoCaminhoPrograma];
        if (Acrescentar(busca, p, tamPeca) != 0) return ReportarFalha(704, msg, tamMsg, MSG_0704);
        if (ObterNomeEntrada(busca, entrada, sizeof entrada) != 0)
            return ReportarFalha(701, msg, tamMsg, MSG_0701);
        if (Acrescentar(longo, entrada, strlen(entrada)) != 0)
            return ReportarFalha(704, msg, tamMsg, MSG_0704);
        p += tamPeca;
    }

    char pasta[TamanhoCaminhoPrograma];
    PastaCaminhoSistema(longo, pasta, sizeof pasta);  // no longer than longo

    if (EstadoArquivo(longo, nullptr, nullptr, nullptr) != 0)
        return ReportarFalha(703, msg, tamMsg, MSG_0703, longo);
    int tamPasta = (int)strlen(pasta);
    if (!caminho || tamPasta > tam - 1) return ReportarFalha(704, msg, tamMsg, MSG_0704);
    memcpy(caminho, pasta, (size_t)tamPasta + 1);
    if (tamCaminho) *tamCaminho = tamPasta;
    return 0;
}

// Appends a separator and the piece; -1 when the result would pass the
// buffer's 999 characters.
static int Acrescentar(char *caminho, const char *peca, size_t tamPeca) {
    size_t n = strlen(caminho);
    if (n + 1 + tamPeca > TamanhoCaminhoPrograma - 1) return -1;
    caminho[n] = '/';
    memcpy(caminho + n + 1, peca, tamPeca);
    caminho[n + 1 + tamPeca] = '\0';
    return 0;
}
