// Reading, verification: every member whose list entry carries an expected
// digest is streamed through the archive pass and checked, against its
// detached signature when the archive holds one, else by its MD5. The bytes
// are hashed in the pass's blocks as they are unpacked.
#include <string.h>

#include "common/md5.h"
#include "media/read_context.h"
#include "media/read_texts.h"
#include "signature/signature.h"

static int CarregarAssinatura(ContextoThread *c, const ArgumentosLeitura *a, const char *nome);
static const unsigned char *ResumoDoTeste(const ContextoThread *c, const char *nome);
static int ResumoConfere(const unsigned char resumo[16], const char *esperado);
static int AssinarBloco(void *contexto, char *bytes, size_t n);

int VerificarMembrosMidia(ContextoThread *c, const ArgumentosLeitura *a) {
    DCL *o = c->OpcoesUnzip;
    for (int i = 0; i < c->QuantidadeEntradas; i++) {
        ArquivosEntrada *r = &c->Entradas[i];
        if (!r->Arquivo.MD5Esperado[0]) continue;
        c->RotaAssinatura = 0;
        c->RotaResumo = 0;
        int assinado = r->Assinatura.Caminho[0] != '\0';
        // The test pass already hashed the member as it unpacked it.
        const unsigned char *testado = assinado ? nullptr : ResumoDoTeste(c, r->Arquivo.Caminho);
        if (testado) {
            if (!ResumoConfere(testado, r->Arquivo.MD5Esperado))
                return FalhaLeitura(a, "E#C2246", 1, MsgC2246, a->NomeArquivo);
            continue;
        }
        if (assinado) {
            int falha = CarregarAssinatura(c, a, r->Assinatura.Caminho);
            if (falha) return falha;
            // The copy the test pass prepared for the extraction has the
            // member's bytes: no second pass over the archive.
            int lido = LerMembroPreparado(c, r->Arquivo.Caminho, AssinarBloco, nullptr);
            if (lido == -2 && (falha = CarregarAssinatura(c, a, r->Assinatura.Caminho)) != 0)
                return falha;
            if (lido == 0) {
                if (FinalizarVerificacaoAssinatura(r->Arquivo.MD5Esperado, a->msg, a->tamMsg) != 0)
                    return 1;
                continue;
            }
            c->RotaAssinatura = 1;
        } else {
            IniciarMD5(&c->ResumoMembro);
            c->RotaResumo = 1;
        }

        c->DescartarAviso = 1;
        o->fQuiet = 2;
        o->ncflag = 1;
        o->ntflag = 0;
        o->nvflag = 0;
        char *incluidos[1] = {r->Arquivo.Caminho};
        int resultado = Wiz_SingleEntryUnzip(1, incluidos, 0, nullptr, o, c->FuncoesUnzip);
        c->RotaAssinatura = 0;
        c->RotaResumo = 0;
        if (resultado > PK_WARN)
            return FalhaLeitura(a, "E#C2232", 1, MsgC2232, a->NomeArquivo, resultado,
                                TextoErroUnzip(resultado));

        if (assinado) {
            if (FinalizarVerificacaoAssinatura(r->Arquivo.MD5Esperado, a->msg, a->tamMsg) != 0)
                return 1;
        } else {
            unsigned char resumo[16];
            if (!ResumoConfere(FinalizarMD5(&c->ResumoMembro, resumo), r->Arquivo.MD5Esperado))
                return FalhaLeitura(a, "E#C2246", 1, MsgC2246, a->NomeArquivo);
        }
    }
    return 0;
}

// Starts a verification with the whole signature member; a member larger
// than any signature is refused as one that gives no data.
static int CarregarAssinatura(ContextoThread *c, const ArgumentosLeitura *a, const char *nome) {
    if (IniciarVerificacaoAssinatura(a->msg, a->tamMsg) != 0) return 1;
    UzpBuffer buffer = {0, nullptr};
    int r = Wiz_UnzipToMemory(a->NomeArquivo, c->InicioArquivo, nome, c->FuncoesUnzip, &buffer,
                              (size_t)(VORMELIO_MAX_ASSINATURA));
    if (r == 3) return FalhaLeitura(a, "E#C2244", 1, MsgC2244, a->NomeArquivo, r, TextoErroUnzip(r));
    if (buffer.strlength == 0 || !buffer.strptr) {
        LiberarBufferUnzip(&buffer);
        return FalhaLeitura(a, "E#C2245", 1, MsgC2245, nome);
    }
    int tomados = AtualizarVerificacaoAssinatura(1, (const unsigned char *)buffer.strptr,
                                                 (uint32_t)buffer.strlength, a->msg, a->tamMsg);
    LiberarBufferUnzip(&buffer);
    return tomados < 0 ? 1 : 0;
}

// The MD5 the test pass took of the member the name selects, or NULL.
static const unsigned char *ResumoDoTeste(const ContextoThread *c, const char *nome) {
    int i = MembroTestadoUnico(c, nome);
    return i >= 0 && c->ResumoTomado[i] ? c->Resumos[i] : nullptr;
}

// Compared as text: 32 lower-case hexadecimal characters.
static int ResumoConfere(const unsigned char resumo[16], const char *esperado) {
    char texto[33];
    FormatarResumoMD5(resumo, texto);
    return strcmp(texto, esperado) == 0;
}

static int AssinarBloco(void *contexto, char *bytes, size_t n) {
    (void)contexto;
    AtualizarAssinaturaMembro(bytes, n);
    return PK_OK;
}
