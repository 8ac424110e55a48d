// CopiarArquivo: a file copied onto another name.
#include "Vormelio.h"
#include "common/coded_failure.h"
#include "common/host_messages.h"
#include "log/log.h"
#include "platform/file_transfer.h"
#include "platform/system_error.h"

#include <errno.h>

// Hands the copy to CopiarArquivoSistema, passing falharSeExistir through, and returns 0; on
// failure it returns what ReportarFalha gives for code 710, with both names and the system's error
// text.
int CopiarArquivo(char *origem, char *destino, int falharSeExistir, char *msg, int tamMsg) {
    GravarLog(3, TRACO_COPIAR_ARQUIVO, TextoTraco(origem), TextoTraco(destino), falharSeExistir,
              PonteiroTraco(msg), tamMsg);
    if (CopiarArquivoSistema(origem, destino, falharSeExistir) != 0) {
        // Taken at once, since the calls that build the message may change errno.
        int erro = errno;
        char texto[512];
        return ReportarFalha(710, msg, tamMsg, MSG_0710, TextoTraco(origem), TextoTraco(destino),
                            TextoErroSistema(erro, texto, sizeof texto));
    }
    return 0;
}
