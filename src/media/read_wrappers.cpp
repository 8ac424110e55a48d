// Reading exports: one member into a file and the additional information,
// each on a context of its own that the reader works on.
#include <Vormelio.h>

#include <stdarg.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "common/text.h"
#include "log/log.h"
#include "media/media_lock.h"
#include "media/read_texts.h"
#include "media/read_wrappers.h"
#include "platform/system_error.h"
#include "platform/thread_slot.h"

// Two kinds of request go through one reader, DescompactaMidiaZuvEx: taking a single member out to
// a destination file, and fetching the additional information with the version. An export first
// has PublicarContextoWrapper make the context, then checks its own arguments, then calls the
// reader, and passes the context to DescartarContextoWrapper on both the refused and the completed
// path. The result is 1 when no context could be made, -1 when an argument is refused, and
// otherwise whatever the reader returned. The two information exports share LerInfoAdicionais and
// differ there only in the ExportacaoLeitura value, which selects their log lines and refusal
// code.
static VormelioLong LerInfoAdicionais(char *NomeArquivo, char *TipoClasse, char *TipoDocumento,
                                      char *InfoAdicionais, char *Versao, char *msg, int tamMsg,
                                      ExportacaoLeitura exportacao);
// The attribute has the compiler check the arguments from the fifth on against the format, which
// is the fourth parameter.
static int RecusarArgumento(const char *codigo, char *msg, int tamMsg, const char *formato, ...)
    __attribute__((format(printf, 4, 5)));
static void LogarFalhaContexto(ExportacaoLeitura exportacao, int noSlot, int erro);

VormelioLong InfoMidiaZUV_ObterArquivo(char *NomeArquivo, char *TipoClasse, char *TipoDocumento,
                                       char *ChaveSeguranca, char *Senha, char *NomeArquivoNaMidia,
                                       char *NomeArquivoDestino, char *msg, int tamMsg) {
    SERIALIZAR_MIDIA();
    // The key and the password are logged as pointer values narrowed to unsigned for %x, so their
    // text stays out of this line.
    GravarLog(3, "InfoMidiaZUV_ObterArquivo(%s, %s, %s, %x, %x, %s, %s, %x, %d)\n",
              TextoOuNulo(NomeArquivo), TextoOuNulo(TipoClasse), TextoOuNulo(TipoDocumento),
              (unsigned)(uintptr_t)ChaveSeguranca, (unsigned)(uintptr_t)Senha,
              TextoOuNulo(NomeArquivoNaMidia), TextoOuNulo(NomeArquivoDestino),
              (unsigned)(uintptr_t)msg, tamMsg);
    ContextoThread *c = PublicarContextoWrapper(LeituraObterArquivo);
    // Nothing is written to msg here: the failure has gone to the log only, and the caller learns
    // of it from the 1.
    if (!c) return 1;

    // The checks form a chain, so only the first failure is reported: a wrong class together with
    // an empty destination gives E#C2203 and not E#C2205.
    int recusado = 0;
    if (!ClasseValida(TipoClasse))
        recusado = RecusarArgumento("E#C2203", msg, tamMsg, MsgC2203, TextoOuNulo(TipoClasse));
    else if (!TextoPresente(NomeArquivoNaMidia))
        recusado = RecusarArgumento("E#C2204", msg, tamMsg, "%s", MsgC2204);
    else if (!TextoPresente(NomeArquivoDestino))
        recusado = RecusarArgumento("E#C2205", msg, tamMsg, "%s", MsgC2205);
    if (recusado) {
        DescartarContextoWrapper(c);
        return -1;
    }
    // The arguments for additional information and version are null, as this export returns
    // neither.
    VormelioLong r = DescompactaMidiaZuvEx(NomeArquivo, nullptr, TipoClasse, TipoDocumento,
                                           ChaveSeguranca, Senha, 0, nullptr, nullptr,
                                           NomeArquivoNaMidia, nullptr, nullptr, nullptr, nullptr,
                                           NomeArquivoDestino, nullptr, nullptr, NivelLog, msg, tamMsg);
    DescartarContextoWrapper(c);
    return r;
}

VormelioLong InfoMidiaZUV_ObterInfoAdicionais(char *NomeArquivo, char *TipoClasse,
                                              char *TipoDocumento, char *InfoAdicionais,
                                              char *Versao, char *msg, int tamMsg) {
    SERIALIZAR_MIDIA();
    GravarLog(3, "InfoMidiaZUV_ObterInfoAdicionais(%s, %s, %s, %x, %x, %x, %d)\n",
              TextoOuNulo(NomeArquivo), TextoOuNulo(TipoClasse), TextoOuNulo(TipoDocumento),
              (unsigned)(uintptr_t)InfoAdicionais, (unsigned)(uintptr_t)Versao,
              (unsigned)(uintptr_t)msg, tamMsg);
    return LerInfoAdicionais(NomeArquivo, TipoClasse, TipoDocumento, InfoAdicionais, Versao, msg,
                             tamMsg, LeituraInfoAdicionais);
}

VormelioLong ObterInfoAdicionaisMidiaZUV(char *NomeArquivo, char *TipoClasse, char *TipoDocumento,
                                         char *InfoAdicionais, char *Versao, char *msg, int tamMsg) {
    // Unlike InfoMidiaZUV_ObterInfoAdicionais, this export writes no entry line of its own to the
    // log.
    SERIALIZAR_MIDIA();
    return LerInfoAdicionais(NomeArquivo, TipoClasse, TipoDocumento, InfoAdicionais, Versao, msg,
                             tamMsg, LeituraObterInfoAdicionais);
}

static VormelioLong LerInfoAdicionais(char *NomeArquivo, char *TipoClasse, char *TipoDocumento,
                                      char *InfoAdicionais, char *Versao, char *msg, int tamMsg,
                                      ExportacaoLeitura exportacao) {
    ContextoThread *c = PublicarContextoWrapper(exportacao);
    if (!c) return 1;
    if (!ClasseValida(TipoClasse)) {
        // For the same wrong class, one export reports E#C2202 and the other E#C2247.
        if (exportacao == LeituraInfoAdicionais)
            RecusarArgumento("E#C2202", msg, tamMsg, MsgC2202, TextoOuNulo(TipoClasse));
        else
            RecusarArgumento("E#C2247", msg, tamMsg, MsgC2247, TextoOuNulo(TipoClasse));
        DescartarContextoWrapper(c);
        return -1;
    }
    // Key, password, member name and destination are null: the caller supplies none of them.
    VormelioLong r = DescompactaMidiaZuvEx(NomeArquivo, nullptr, TipoClasse, TipoDocumento, nullptr,
                                           nullptr, 0, nullptr, nullptr, nullptr, nullptr, nullptr,
                                           nullptr, nullptr, nullptr, InfoAdicionais, Versao,
                                           NivelLog, msg, tamMsg);
    DescartarContextoWrapper(c);
    return r;
}

// The export's line for a failed slot (noSlot) or context, with the
// system's code and text.
static void LogarFalhaContexto(ExportacaoLeitura exportacao, int noSlot, int erro) {
    char texto[256];
    TextoErroSistema(erro, texto, sizeof texto);
    // Each export has a pair of lines: LeituraObterArquivo logs LogC2224 for a failed slot and
    // LogC2256 for a failed context.
    switch (exportacao) {
    case LeituraObterArquivo: GravarLog(0, noSlot ? LogC2224 : LogC2256, erro, texto); break;
    case LeituraInfoAdicionais: GravarLog(0, noSlot ? LogC2249 : LogC2250, erro, texto); break;
    case LeituraObterInfoAdicionais: GravarLog(0, noSlot ? LogC2225 : LogC2260, erro, texto); break;
    case LeituraTestaMidia: GravarLog(0, noSlot ? LogC2251 : LogC2252, erro, texto); break;
    }
}

// An argument the export refuses: the message into msg, cut to fit, and
// whole into the log at level 0 behind its code. Returns 1.
static int RecusarArgumento(const char *codigo, char *msg, int tamMsg, const char *formato, ...) {
    va_list argumentos;
    va_start(argumentos, formato);
    ReportarMensagemCodificada(0, codigo, msg, tamMsg, formato, argumentos);
    // Once the callee has read from the list, va_end is the only use left for it here.
    va_end(argumentos);
    return 1;
}

ContextoThread *PublicarContextoWrapper(ExportacaoLeitura exportacao) {
    // The slot has to exist before a context can be published in it; erro then serves both steps,
    // and the second argument below tells the log which one failed.
    int erro = GarantirSlotContexto();
    if (erro != 0) {
        LogarFalhaContexto(exportacao, 1, erro);
        return nullptr;
    }
    ContextoThread *c = PublicarContextoNovo(&erro);
    if (!c) {
        LogarFalhaContexto(exportacao, 0, erro);
        return nullptr;
    }
    return c;
}

// The caller's pointer is dead after this call, so a result needed later must be saved first, as
// both callers do with r.
void DescartarContextoWrapper(ContextoThread *c) {
    free(c);
    GravarSlotThread(SlotContexto, nullptr);
}

// Passing null to "%s" is undefined in C. A text that is present comes back as the same pointer,
// not a copy.
const char *TextoOuNulo(const char *texto) { return texto ? texto : "(null)"; }

int ClasseValida(const char *classe) {
    // The null test must precede strcmp. Case and trailing blanks count, so "cl_padrao" gives 0.
    return classe && (strcmp(classe, "CL_ESPECIAL") == 0 || strcmp(classe, "CL_PADRAO") == 0);
}
