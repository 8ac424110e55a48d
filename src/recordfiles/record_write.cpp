// Writing lines to the write file: one record per line, each record written
// whole with one write call, after every check has passed.
#include <errno.h>
#include <limits.h>
#include <string.h>

#include "Vormelio.h"
#include "common/coded_failure.h"
#include "common/crc32.h"
#include "common/errno_texts.h"
#include "common/scrambler.h"
#include "log/log.h"
#include "platform/record_io.h"
#include "recordfiles/record_files.h"
#include "recordfiles/record_messages.h"

static int ComprimentoLinha(const char *linha);
static int GravarRegistro(const void *registro, int32_t tamanho, int codigoErro, char *msg,
                          int tamMsg);

int GravarArquivoEncripto(char *linha, char *msg, int tamMsg) {
    GravarLog(3, "  GravarArquivoEncripto(%x, %x, %d)\n", PonteiroTraco(linha), PonteiroTraco(msg),
              tamMsg);
    if (ArgumentoPresente(linha, "linha", "GravarArquivoEncripto", msg, tamMsg) != 0) return -1;
    int tamanho = ComprimentoLinha(linha);
    if (tamanho > MAX_LINHA_CRIPTO)
        return ReportarFalha(115, msg, tamMsg, MSG_CRIPTO_LINHA_LONGA, tamanho);
    if (ArquivosCripto.descritorGravacao == -1)
        return ReportarFalha(116, msg, tamMsg, MSG_CRIPTO_NAO_ABERTO);
    RegistroCripto registro;
    memset(&registro, 0, sizeof registro);
    registro.tamanho = (unsigned char)tamanho;
    Encripto(linha, registro.linha, tamanho);
    return GravarRegistro(&registro, sizeof registro, 117, msg, tamMsg);
}

int GravarArquivoAgenda(char *linha, char *msg, int tamMsg) {
    GravarLog(3, "  GravarArquivoAgenda(%x, %x, %d)\n", PonteiroTraco(linha), PonteiroTraco(msg),
              tamMsg);
    if (GarantirNumeroSerie(msg, tamMsg) != 0) return -1;
    if (ArgumentoPresente(linha, "linha", "GravarArquivoAgenda", msg, tamMsg) != 0) return -1;
    int tamanho = ComprimentoLinha(linha);
    if (tamanho > MAX_LINHA_CRIPTO)
        return ReportarFalha(123, msg, tamMsg, MSG_CRIPTO_LINHA_LONGA, tamanho);
    if (ArquivosCripto.descritorGravacao == -1)
        return ReportarFalha(124, msg, tamMsg, MSG_CRIPTO_NAO_ABERTO);
    RegistroAgenda registro;
    memset(&registro, 0, sizeof registro);
    registro.tamanho = (unsigned char)tamanho;
    Encripto(linha, registro.linha, tamanho);
    GuardarUint32Registro(registro.numeroSerie, ArquivosCripto.numeroSerie);
    return GravarRegistro(&registro, sizeof registro, 125, msg, tamMsg);
}

int GravarArquivoEncriptoEx(char *linha, unsigned char *valor, char *complemento, char *msg,
                       int tamMsg) {
    // valor is 32 bytes that need not end in a NUL: the trace shows at most 32.
    GravarLog(3, "  GravarArquivoEncriptoEx(%x, %.32s, %s, %x, %d)\n", PonteiroTraco(linha),
              TextoTraco((const char *)valor), TextoTraco(complemento), PonteiroTraco(msg), tamMsg);
    if (ArgumentoPresente(linha, "linha", "GravarArquivoEncriptoEx", msg, tamMsg) != 0 ||
        ArgumentoPresente(valor, "valor", "GravarArquivoEncriptoEx", msg, tamMsg) != 0 ||
        ArgumentoPresente(complemento, "complemento", "GravarArquivoEncriptoEx", msg, tamMsg) != 0)
        return -1;
    int tamanho = ComprimentoLinha(linha);
    if (tamanho > MAX_LINHA_CRIPTO_EX)
        return ReportarFalha(119, msg, tamMsg, MSG_CRIPTO_LINHA_LONGA_EX, tamanho,
                      MAX_LINHA_CRIPTO_EX);
    if (ArquivosCripto.descritorGravacao == -1)
        return ReportarFalha(120, msg, tamMsg, MSG_CRIPTO_NAO_ABERTO);
    // The plain run: line, valor, complemento (cut or zero-filled to 12), and
    // the check value over valor and complemento.
    unsigned char claro[MAX_LINHA_CRIPTO_EX + TAM_VALOR_EX + TAM_COMPLEMENTO_EX + TAM_VERIFICADOR_EX];
    memset(claro, 0, sizeof claro);
    memcpy(claro, linha, (size_t)tamanho);
    unsigned char *campos = claro + tamanho;
    memcpy(campos, valor, TAM_VALOR_EX);
    memcpy(campos + TAM_VALOR_EX, complemento, strnlen(complemento, TAM_COMPLEMENTO_EX));
    GuardarUint32Registro(campos + TAM_VALOR_EX + TAM_COMPLEMENTO_EX,
                  CalcularCrc32(campos, TAM_VALOR_EX + TAM_COMPLEMENTO_EX, 0));

    RegistroCriptoEx registro;
    memset(&registro, 0, sizeof registro);
    registro.tamanho = (unsigned char)tamanho;
    Encripto(claro, registro.dados,
             tamanho + TAM_VALOR_EX + TAM_COMPLEMENTO_EX + TAM_VERIFICADOR_EX);
    return GravarRegistro(&registro, sizeof registro, 121, msg, tamMsg);
}

// The line's length as a text length; lengths past INT_MAX show as INT_MAX.
static int ComprimentoLinha(const char *linha) {
    size_t n = strlen(linha);
    return n > (size_t)INT_MAX ? INT_MAX : (int)n;
}

// Writes the record to the write file: 0, or -1 with codigoErro for a failed
// write and codigoErro + 1 for a short one (which leaves no part of the
// record in the file). A short write that could not be cut back leaves part
// of a record at the file's end; every later write is refused as short, so
// that no record follows the broken one.
static int GravarRegistro(const void *registro, int32_t tamanho, int codigoErro, char *msg,
                          int tamMsg) {
    if (ArquivosCripto.gravacaoInterrompida)
        return ReportarFalha(codigoErro + 1, msg, tamMsg, MSG_CRIPTO_GRAVACAO_INCOMPLETA,
                      ArquivosCripto.nomeGravacao);
    int inteiro = 1;
    int32_t gravados =
        GravarRegistroDescritor(ArquivosCripto.descritorGravacao, registro, tamanho, &inteiro);
    if (!inteiro) ArquivosCripto.gravacaoInterrompida = 1;
    if (gravados < 0) {
        const char *erro = MensagensErrno(errno);
        return ReportarFalha(codigoErro, msg, tamMsg, MSG_CRIPTO_ERRO_GRAVACAO,
                      ArquivosCripto.nomeGravacao, erro);
    }
    if (gravados < tamanho)
        return ReportarFalha(codigoErro + 1, msg, tamMsg, MSG_CRIPTO_GRAVACAO_INCOMPLETA,
                      ArquivosCripto.nomeGravacao);
    return 0;
}
