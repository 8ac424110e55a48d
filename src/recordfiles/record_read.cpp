// Reading lines from the read file, one record per call. The file closes by
// itself at its end and after any failure of a read, except a line of another
// volume, which is delivered with -2 and leaves the file open.
#include <errno.h>
#include <string.h>

#include "Vormelio.h"
#include "common/coded_failure.h"
#include "common/crc32.h"
#include "common/errno_texts.h"
#include "common/scrambler.h"
#include "log/log.h"
#include "platform/descriptor_files.h"
#include "recordfiles/record_files.h"
#include "recordfiles/record_messages.h"

enum ResultadoRegistro { RegistroLido = 1, FimArquivo = 0, FalhaRegistro = -1 };

static int LerRegistro(void *registro, int32_t tamanhoRegistro, int codigoErro,
                       int codigoIncompleta, char *msg, int tamMsg, int *lidos);
static int FalharLeitura(int codigo, char *msg, int tamMsg, const char *formato, ...)
    __attribute__((format(printf, 4, 5)));

int LerArquivoCripto(char *linha, int tam, char *msg, int tamMsg, int *lidos) {
    GravarLog(3, "  LerArquivoCripto(%x, %d, %x, %d, %x)\n", PonteiroTraco(linha), tam,
              PonteiroTraco(msg), tamMsg, PonteiroTraco(lidos));
    if (ArgumentoPresente(linha, "linha", "LerArquivoCripto", msg, tamMsg) != 0 ||
        ArgumentoPresente(lidos, "lidos", "LerArquivoCripto", msg, tamMsg) != 0)
        return -1;
    if (ArquivosCripto.descritorLeitura == -1) {
        *lidos = 0;
        return ReportarFalha(102, msg, tamMsg, MSG_CRIPTO_NAO_ABERTO);
    }
    RegistroCripto registro;
    if (LerRegistro(&registro, sizeof registro, 103, 127, msg, tamMsg, lidos) != RegistroLido)
        return -1;
    int tamanho = registro.tamanho;
    if (tamanho >= tam) return FalharLeitura(104, msg, tamMsg, MSG_CRIPTO_SEM_ESPACO, ArquivosCripto.nomeLeitura);
    Decripto(registro.linha, linha, tamanho);
    linha[tamanho] = '\0';
    *lidos = tamanho;
    return 0;
}

int LerArquivoAgenda(char *linha, int tam, char *msg, int tamMsg, int *lidos) {
    GravarLog(3, "  LerArquivoAgenda(%x, %d, %x, %d, %x)\n", PonteiroTraco(linha), tam,
              PonteiroTraco(msg), tamMsg, PonteiroTraco(lidos));
    if (GarantirNumeroSerie(msg, tamMsg) != 0) return -1;
    if (ArgumentoPresente(linha, "linha", "LerArquivoAgenda", msg, tamMsg) != 0 ||
        ArgumentoPresente(lidos, "lidos", "LerArquivoAgenda", msg, tamMsg) != 0)
        return -1;
    if (ArquivosCripto.descritorLeitura == -1) {
        *lidos = 0;
        return ReportarFalha(108, msg, tamMsg, MSG_CRIPTO_NAO_ABERTO);
    }
    RegistroAgenda registro;
    if (LerRegistro(&registro, sizeof registro, 109, 110, msg, tamMsg, lidos) != RegistroLido)
        return -1;
    int tamanho = registro.tamanho;
    if (tamanho >= tam) return FalharLeitura(111, msg, tamMsg, MSG_CRIPTO_SEM_ESPACO, ArquivosCripto.nomeLeitura);
    Decripto(registro.linha, linha, tamanho);
    linha[tamanho] = '\0';
    *lidos = tamanho;
    if (LerUint32Registro(registro.numeroSerie) == ArquivosCripto.numeroSerie) return 0;
    ReportarFalha(112, msg, tamMsg, MSG_CRIPTO_OUTRO_VOLUME, ArquivosCripto.nomeLeitura);
    return -2;
}

int LerArquivoCriptoEx(char *linha, int tam, char *msg, int tamMsg, int *lidos, char *digesto,
                       void *reservado) {
    GravarLog(3, "  LerArquivoCriptoEx(%x, %d, %x, %d, %x, %x, %x)\n", PonteiroTraco(linha), tam,
              PonteiroTraco(msg), tamMsg, PonteiroTraco(lidos), PonteiroTraco(digesto),
              PonteiroTraco(reservado));
    if (ArgumentoPresente(linha, "linha", "LerArquivoCriptoEx", msg, tamMsg) != 0 ||
        ArgumentoPresente(lidos, "lidos", "LerArquivoCriptoEx", msg, tamMsg) != 0)
        return -1;
    if (ArquivosCripto.descritorLeitura == -1) {
        *lidos = 0;
        return ReportarFalha(105, msg, tamMsg, MSG_CRIPTO_NAO_ABERTO);
    }
    RegistroCriptoEx registro;
    if (LerRegistro(&registro, sizeof registro, 106, 128, msg, tamMsg, lidos) != RegistroLido)
        return -1;
    int tamanho = registro.tamanho;
    if (tamanho > MAX_LINHA_CRIPTO_EX) {
        // No writer makes such a record: its run would reach past the record.
        ReportarFalha(129, msg, tamMsg, MSG_CRIPTO_REGISTRO_INVALIDO,
                      ArquivosCripto.nomeLeitura, tamanho);
        FecharDescritorCripto(&ArquivosCripto.descritorLeitura);
        return -1;
    }
    if (tamanho >= tam) return FalharLeitura(107, msg, tamMsg, MSG_CRIPTO_SEM_ESPACO, ArquivosCripto.nomeLeitura);

    // One run: line, valor, complemento, check value.
    unsigned char claro[MAX_LINHA_CRIPTO_EX + TAM_VALOR_EX + TAM_COMPLEMENTO_EX + TAM_VERIFICADOR_EX];
    Decripto(registro.dados, claro,
             tamanho + TAM_VALOR_EX + TAM_COMPLEMENTO_EX + TAM_VERIFICADOR_EX);
    memcpy(linha, claro, (size_t)tamanho);
    linha[tamanho] = '\0';
    *lidos = tamanho;
    if (!digesto) return 0;

    // digesto receives valor as written (32 bytes and a terminator); the
    // check value covers valor and complemento.
    const unsigned char *campos = claro + tamanho;
    memcpy(digesto, campos, TAM_VALOR_EX);
    digesto[TAM_VALOR_EX] = '\0';
    uint32_t verificador = CalcularCrc32(campos, TAM_VALOR_EX + TAM_COMPLEMENTO_EX, 0);
    return verificador == LerUint32Registro(campos + TAM_VALOR_EX + TAM_COMPLEMENTO_EX) ? 1 : 0;
}

// Empties msg and reads one record from the read file. RegistroLido with the
// whole record; FimArquivo at the end (file closed, msg empty); FalhaRegistro
// after a read error or a short record (message given, file closed).
static int LerRegistro(void *registro, int32_t tamanhoRegistro, int codigoErro,
                       int codigoIncompleta, char *msg, int tamMsg, int *lidos) {
    LimparMensagem(msg, tamMsg);
    int32_t lidosAgora = LerDescritor(ArquivosCripto.descritorLeitura, registro, tamanhoRegistro);
    *lidos = lidosAgora;
    if (lidosAgora == 0) {
        FecharDescritorCripto(&ArquivosCripto.descritorLeitura);
        return FimArquivo;
    }
    if (lidosAgora < 0) {
        const char *erro = MensagensErrno(errno);
        ReportarFalha(codigoErro, msg, tamMsg, MSG_CRIPTO_ERRO_LEITURA,
                      ArquivosCripto.nomeLeitura, erro);
        FecharDescritorCripto(&ArquivosCripto.descritorLeitura);
        return FalhaRegistro;
    }
    if (lidosAgora < tamanhoRegistro) {
        FalharLeitura(codigoIncompleta, msg, tamMsg, MSG_CRIPTO_LEITURA_INCOMPLETA, ArquivosCripto.nomeLeitura);
        return FalhaRegistro;
    }
    return RegistroLido;
}

// A failure of the read file, which it closes: -1.
static int FalharLeitura(int codigo, char *msg, int tamMsg, const char *formato, ...) {
    va_list argumentos;
    va_start(argumentos, formato);
    ReportarFalhaLista(codigo, msg, tamMsg, formato, argumentos);
    va_end(argumentos);
    FecharDescritorCripto(&ArquivosCripto.descritorLeitura);
    return -1;
}
