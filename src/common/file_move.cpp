// MoverArquivo: a file or folder moved to a name that does not exist yet.
#include "Vormelio.h"
#include "common/coded_failure.h"
#include "common/host_messages.h"
#include "log/log.h"
#include "platform/file_transfer.h"
#include "platform/system_error.h"

#include <errno.h>

int MoverArquivo(char *origem, char *destino, char *msg, int tamMsg) {
    GravarLog(3, TRACO_MOVER_ARQUIVO, TextoTraco(origem), TextoTraco(destino), PonteiroTraco(msg),
              tamMsg);
    if (MoverArquivoSistema(origem, destino) != 0) {
        int erro = errno;
        char texto[512];
        return ReportarFalha(709, msg, tamMsg, MSG_0709, TextoTraco(origem), TextoTraco(destino),
                            TextoErroSistema(erro, texto, sizeof texto));
    }
    return 0;
}
