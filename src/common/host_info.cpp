// Host information: the volume serial number of the drive that holds the
// host program (ObterNumeroSerie) and InformacoesAdicionais.
#include "common/host_info.h"

#include "Vormelio.h"
#include "common/coded_failure.h"
#include "common/host_messages.h"
#include "common/system_description.h"
#include "common/text.h"
#include "log/log.h"
#include "platform/executable.h"
#include "platform/sysinfo.h"
#include "platform/system_error.h"
#include "platform/volume.h"

#include <errno.h>
#include <stdio.h>

// Gathers the user name, computer name, system description and volume serial number for the
// caller, each written to its own buffer and traced to the log. InformacoesAdicionais runs the
// steps in that order and gets the serial number from ObterNumeroSerie, which can also be called
// alone. A missing user or computer name leaves that text empty and the work goes on, while a
// failure in the version or the serial number ends the call. Outputs filled before such a failure
// keep their contents.
enum {
    TamanhoCaminhoModulo = 1000,
    TamanhoNome = 10000,
    TamanhoDescricao = 10000,
    TamanhoSerie = 1000,
    TamanhoTextoErro = 512
};

static const char *TextoCopiado(const char *saida, int tamanho);

// The executable's path is needed for the log line alone, yet failing to get it ends the call with
// code 714 before the volume is queried. The output is written only on full success.
int ObterNumeroSerie(uint32_t *numeroSerie, char *msg, int tamMsg) {
    GravarLog(3, TRACO_OBTER_NUMERO_SERIE, PonteiroTraco(numeroSerie), PonteiroTraco(msg), tamMsg);
    LimparMensagem(msg, tamMsg);
    char texto[TamanhoTextoErro];
    char modulo[TamanhoCaminhoModulo];
    if (ObterCaminhoExecutavel(modulo, sizeof modulo) != 0) {
        // errno is saved before the message is built, because the calls in between may change it.
        int erro = errno;
        return ReportarFalha(714, msg, tamMsg, MSG_0714, TextoErroSistema(erro, texto, sizeof texto));
    }
    GravarLog(3, LOG_ZUV, modulo);
    // The volume is the file system that holds the executable itself, also
    // when its file was replaced while the program runs.
    uint32_t serie = 0;
    if (NumeroSerieVolumeExecutavel(&serie) != 0) {
        int erro = errno;
        return ReportarFalha(715, msg, tamMsg, MSG_0715, TextoErroSistema(erro, texto, sizeof texto));
    }
    GravarLog(3, LOG_NUMERO_SERIE, serie);
    // The output is optional; a null pointer still leaves the number in the log.
    if (numeroSerie) *numeroSerie = serie;
    return 0;
}

// nome is reused for the user and then the computer, so each value must be copied out before the
// next query.
int InformacoesAdicionais(char *usuario, int tamUsuario, char *computador, int tamComputador,
                          char *sistema, int tamSistema, char *serie, int tamSerie, char *msg,
                          int tamMsg) {
    GravarLog(3, TRACO_INFORMACOES_ADICIONAIS, PonteiroTraco(usuario), tamUsuario,
              PonteiroTraco(computador), tamComputador, PonteiroTraco(sistema), tamSistema,
              PonteiroTraco(serie), tamSerie, PonteiroTraco(msg), tamMsg);
    char texto[TamanhoTextoErro];
    char nome[TamanhoNome];

    if (ObterNomeUsuario(nome, sizeof nome) != 0) {
        int erro = errno;
        // Emptied so that the copy below does not read whatever a failed query left in the buffer.
        nome[0] = '\0';
        ReportarFalha(711, msg, tamMsg, MSG_0711, TextoErroSistema(erro, texto, sizeof texto));
    }
    FormatarMensagem(usuario, tamUsuario, "%s", nome);
    GravarLog(3, LOG_USUARIO, TextoCopiado(usuario, tamUsuario));

    if (ObterNomeComputador(nome, sizeof nome) != 0) {
        int erro = errno;
        nome[0] = '\0';
        ReportarFalha(712, msg, tamMsg, MSG_0712, TextoErroSistema(erro, texto, sizeof texto));
    }
    FormatarMensagem(computador, tamComputador, "%s", nome);
    GravarLog(3, LOG_COMPUTADOR, TextoCopiado(computador, tamComputador));

    VersaoSistema versao;
    if (ObterVersaoSistema(&versao) != 0) {
        int erro = errno;
        // Unlike the two name steps, this failure returns at once, so sistema and serie are not
        // written.
        return ReportarFalha(713, msg, tamMsg, MSG_0713, TextoErroSistema(erro, texto, sizeof texto));
    }
    char descricao[TamanhoDescricao];
    DescreverSistema(&versao, descricao, sizeof descricao);
    GravarLog(3, LOG_SISTEMA, descricao);
    FormatarMensagem(sistema, tamSistema, "%s", descricao);

    uint32_t numero = 0;
    // msg already carries the text set by ObterNumeroSerie, so nothing is reported again here.
    if (ObterNumeroSerie(&numero, msg, tamMsg) != 0) return -1;
    char textoSerie[TamanhoSerie];
    // Padded to eight digits: 0x1a2b becomes "00001a2b".
    snprintf(textoSerie, sizeof textoSerie, "%08x", numero);
    FormatarMensagem(serie, tamSerie, "%s", textoSerie);
    return 0;
}

// What an output buffer received: empty when it had no room at all.
static const char *TextoCopiado(const char *saida, int tamanho) {
    // Keeps a null pointer or a buffer without room from reaching the %s of a log line.
    return saida && tamanho > 0 ? saida : "";
}
