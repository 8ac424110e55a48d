// Reading, archive passes: the records of the passes, the test pass that
// announces every member, and the listing pass that serves the table of
// TestaMidiaZuv.
#include <stdlib.h>
#include <string.h>

#include "media/read_context.h"
#include "media/read_texts.h"
#include "common/scrambler.h"
#include "media/format.h"

static int PrepararRegistrosUnzip(ContextoThread *c, const ArgumentosLeitura *a);
static int PassoArquivo(ContextoThread *c, int teste);
static int ListasPedemResumo(const ContextoThread *c);

int TestarArquivoMidia(ContextoThread *c, const ArgumentosLeitura *a) {
    if (PrepararRegistrosUnzip(c, a) != 0)
        return FalhaLeitura(a, "E#C2275", 1, MsgC2275, a->NomeArquivo);
    int r = PassoArquivo(c, 1);
    if (r > PK_WARN)
        return FalhaLeitura(a, "E#C2226", 1, MsgC2226, a->NomeArquivo, r, TextoErroUnzip(r));
    return 0;
}

int ListarArquivoMidia(ContextoThread *c, const ArgumentosLeitura *a) {
    int r = PassoArquivo(c, 0);
    if (r > PK_WARN)
        return FalhaLeitura(a, "E#C2237", 1, MsgC2237, a->NomeArquivo, r, TextoErroUnzip(r));
    return 0;
}

// One pass over the archive with every message: the test (every member
// unpacked) or the listing; the pass's result code.
static int PassoArquivo(ContextoThread *c, int teste) {
    DCL *o = c->OpcoesUnzip;
    o->fQuiet = 0;
    o->ncflag = 0;
    o->ntflag = teste;
    o->nvflag = 1;
    return Wiz_SingleEntryUnzip(0, nullptr, 0, nullptr, o, c->FuncoesUnzip);
}

static int PrepararRegistrosUnzip(ContextoThread *c, const ArgumentosLeitura *a) {
    c->FuncoesUnzip = (USERFUNCTIONS *)calloc(1, sizeof(USERFUNCTIONS));
    c->OpcoesUnzip = (DCL *)calloc(1, sizeof(DCL));
    if (!c->FuncoesUnzip || !c->OpcoesUnzip) return -1;
    USERFUNCTIONS *f = c->FuncoesUnzip;
    f->print = ReceberSaidaUnzip;
    f->replace = ConfirmarSubstituicaoUnzip;
    f->password = ObterSenhaUnzip;
    f->SendApplicationMessage = ConferirListagemUnzip;
    f->FimTestado = TerminarTesteUnzip;
    // Hashing every member while it is tested only pays when a list can
    // ask for a digest.
    f->ResumirTestados = ListasPedemResumo(c);
    // Only an extraction gives each member a destination of its own; a
    // pass without one may unpack members ahead.
    c->ExtracaoPreparada = DevePrepararExtracao(a);
    f->InicioTestado = c->ExtracaoPreparada ? IniciarTesteUnzip : nullptr;
    DCL *o = c->OpcoesUnzip;
    o->StructVersID = 0x600;
    o->lpszZipFN = a->NomeArquivo;
    o->lpszExtractDir = a->DiretorioExtracao;
    o->noflag = 1;
    o->ndflag = 0;
    o->naflag = 0;
    o->InicioArquivo = c->InicioArquivo;
    c->QuantidadeNomesTestados = 0;
    c->NomeCompletoSolicitado[0] = '\0';
    if (a->NomeArquivoNaMidia && a->NomeArquivoNaMidia[0])
        strcpy(c->NomeSolicitado, a->NomeArquivoNaMidia);  // length checked with the arguments
    else
        c->NomeSolicitado[0] = '\0';
    return 0;
}

// An expected digest is an entry's fifth parameter: an entry with fewer
// than four commas has none. Taken on a plain copy of the area, which is
// still stored scrambled at this point; 1 when in doubt.
static int ListasPedemResumo(const ContextoThread *c) {
    int32_t l1 = c->TamanhoParametrosLido;
    if (!c->AreaParametrosLida || l1 <= 0) return 0;
    char *area = (char *)malloc((size_t)l1);
    if (!area) return 1;
    Decripto(c->AreaParametrosLida, area, l1);
    int pede = 0;
    int32_t posicao = 0;
    const char *inicio;
    int32_t comprimento;
    for (int linha = 0; !pede; linha++) {
        int r = ProximaLinhaParametros(area, l1, &posicao, &inicio, &comprimento);
        if (r == 0) break;
        if (r < 0) {
            pede = 1;
            break;
        }
        if (linha % LinhasRegistroParametros != 0) continue;
        // A ';' either ends an entry or stands before the entry's first ','
        // (part of its path): counting from each ';' misses none of an
        // entry's commas.
        int virgulas = 0;
        for (int32_t k = 0; k < comprimento && !pede; k++) {
            if (inicio[k] == ';') virgulas = 0;
            if (inicio[k] == ',' && ++virgulas >= 4) pede = 1;
        }
    }
    free(area);
    return pede;
}
