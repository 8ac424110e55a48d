// Reading, archive passes: the records of the passes, the test pass that
// announces every member, and the listing pass that serves the table of
// TestaMidiaZuv.
#include <stdlib.h>
#include <string.h>

#include "media/read_context.h"
#include "media/read_texts.h"

// Runs the archive library over the media file in two modes that differ only in ntflag: 1 unpacks
// and checks the members, 0 lists them. The test builds the option and callback records in the
// context and the listing reuses them, so the test must come first on the same context. What the
// passes find reaches the context through the callbacks, not through the return value.
static int PrepararRegistrosUnzip(ContextoThread *c, const ArgumentosLeitura *a);

int TestarArquivoMidia(ContextoThread *c, const ArgumentosLeitura *a) {
    if (PrepararRegistrosUnzip(c, a) != 0)
        return FalhaLeitura(a, "E#C2275", 1, MsgC2275, a->NomeArquivo);

    DCL *o = c->OpcoesUnzip;
    o->fQuiet = 0;
    o->ncflag = 0;
    o->ntflag = 1;
    o->nvflag = 1;
    int r = Wiz_SingleEntryUnzip(0, nullptr, 0, nullptr, o, c->FuncoesUnzip);
    // PK_WARN itself still counts as success; only codes above it end the call.
    if (r > PK_WARN)
        return FalhaLeitura(a, "E#C2226", 1, MsgC2226, a->NomeArquivo, r, TextoErroUnzip(r));
    return 0;
}

int ListarArquivoMidia(ContextoThread *c, const ArgumentosLeitura *a) {
    DCL *o = c->OpcoesUnzip;
    o->fQuiet = 0;
    o->ncflag = 0;
    o->ntflag = 0;
    o->nvflag = 1;
    int r = Wiz_SingleEntryUnzip(0, nullptr, 0, nullptr, o, c->FuncoesUnzip);
    if (r > PK_WARN)
        return FalhaLeitura(a, "E#C2237", 1, MsgC2237, a->NomeArquivo, r, TextoErroUnzip(r));
    return 0;
}

static int PrepararRegistrosUnzip(ContextoThread *c, const ArgumentosLeitura *a) {
    c->FuncoesUnzip = (USERFUNCTIONS *)calloc(1, sizeof(USERFUNCTIONS));
    c->OpcoesUnzip = (DCL *)calloc(1, sizeof(DCL));
    // If just one allocation succeeds, its record stays in the context for LiberarContextoThread
    // to free.
    if (!c->FuncoesUnzip || !c->OpcoesUnzip) return -1;
    USERFUNCTIONS *f = c->FuncoesUnzip;
    f->print = ReceberSaidaUnzip;
    f->replace = ConfirmarSubstituicaoUnzip;
    f->password = ObterSenhaUnzip;
    f->SendApplicationMessage = ConferirListagemUnzip;
    f->ResumoTestado = ReceberResumoUnzip;
    DCL *o = c->OpcoesUnzip;
    o->StructVersID = 0x600;
    // The path pointers are borrowed from the arguments, which must therefore outlive the listing
    // pass too.
    o->lpszZipFN = a->NomeArquivo;
    o->lpszExtractDir = a->DiretorioExtracao;
    o->noflag = 1;
    o->ndflag = 0;
    o->naflag = 0;
    o->InicioArquivo = c->InicioArquivo;
    c->QuantidadeNomesTestados = 0;
    c->QuantidadeResumos = 0;
    c->NomeCompletoSolicitado[0] = '\0';
    if (a->NomeArquivoNaMidia && a->NomeArquivoNaMidia[0])
        strcpy(c->NomeSolicitado, a->NomeArquivoNaMidia);  // length checked with the arguments
    else
        c->NomeSolicitado[0] = '\0';
    return 0;
}
