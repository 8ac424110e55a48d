// Reading, hand-out: the requested member into a file or into the caller's
// area, then, with an extraction folder, every member into that folder.
// Files are written under a temporary name and take their own name only
// when they came out whole, so a failure leaves no partial file behind.
#include <errno.h>
#include <stdlib.h>
#include <string.h>

#include "common/errno_texts.h"
#include "media/read_context.h"
#include "media/read_texts.h"
#include "platform/descriptor_files.h"
#include "platform/paths.h"

static int MembroParaArquivo(ContextoThread *c, const ArgumentosLeitura *a);
static int MembroParaMemoria(ContextoThread *c, const ArgumentosLeitura *a);
static int ExtrairTodos(ContextoThread *c, const ArgumentosLeitura *a);

int EntregarMembrosMidia(ContextoThread *c, const ArgumentosLeitura *a) {
    if (a->NomeArquivoNaMidia && a->NomeArquivoNaMidia[0]) {
        if (!a->NomeArquivoDestino || !a->NomeArquivoDestino[0]) return MembroParaMemoria(c, a);
        int r = MembroParaArquivo(c, a);
        if (r != 0) return r;
    }
    if (a->DiretorioExtracao) return ExtrairTodos(c, a);
    return -1;
}

static int MembroParaArquivo(ContextoThread *c, const ArgumentosLeitura *a) {
    char temporario[TAM_CAMINHO_SISTEMA];
    c->SaidaMembro = CriarTemporarioAoLado(nullptr, a->NomeArquivoDestino, temporario,
                                           sizeof temporario);
    if (!c->SaidaMembro)
        return FalhaLeitura(a, "E#C2201", 1, MsgC2201, a->NomeArquivoDestino, MensagensErrno(errno));

    DCL *o = c->OpcoesUnzip;
    c->DescartarAviso = 1;
    o->fQuiet = 2;
    o->ncflag = 1;
    o->ntflag = 0;
    o->nvflag = 0;
    char *incluidos[1] = {a->NomeArquivoNaMidia};
    int resultado = Wiz_SingleEntryUnzip(1, incluidos, 0, nullptr, o, c->FuncoesUnzip);
    if (fclose(c->SaidaMembro) != 0 && resultado <= PK_WARN) resultado = PK_DISK;
    c->SaidaMembro = nullptr;
    if (resultado > PK_WARN) {
        RemoverArquivo(temporario);
        return FalhaLeitura(a, "E#C2222", 1, MsgC2222, a->NomeArquivo, resultado,
                            TextoErroUnzip(resultado));
    }
    if (SubstituirArquivo(temporario, a->NomeArquivoDestino) != 0) {
        int erro = errno;
        RemoverArquivo(temporario);
        return FalhaLeitura(a, "E#C2201", 1, MsgC2201, a->NomeArquivoDestino, MensagensErrno(erro));
    }
    return 0;
}

static int MembroParaMemoria(ContextoThread *c, const ArgumentosLeitura *a) {
    UzpBuffer buffer = {0, nullptr};
    int r = Wiz_UnzipToMemory(a->NomeArquivo, c->InicioArquivo, c->NomeCompletoSolicitado,
                              c->FuncoesUnzip, &buffer);
    if (r == 3) return FalhaLeitura(a, "E#C2261", 1, MsgC2261, a->NomeArquivo, r, TextoErroUnzip(r));
    VormelioLong tamanho = buffer.strptr ? (VormelioLong)buffer.strlength : 0;
    if (!a->AreaArquivo) {
        LiberarBufferUnzip(&buffer);
        if (a->TamanhoAreaArquivo) *a->TamanhoAreaArquivo = tamanho;
        return -1;
    }
    int falha = 0;
    if (tamanho == 0)
        falha = FalhaLeitura(a, "E#C2262", 1, MsgC2262, a->NomeArquivoNaMidia);
    else if (!a->TamanhoAreaArquivo)
        falha = FalhaLeitura(a, "E#C2235", 1, MsgC2235, a->NomeArquivoNaMidia);
    else if (*a->TamanhoAreaArquivo < tamanho + 1) {
        *a->TamanhoAreaArquivo = tamanho + 1;
        falha = FalhaLeitura(a, "E#C2234", 1, MsgC2234, a->NomeArquivoNaMidia);
    } else {
        *a->TamanhoAreaArquivo = tamanho + 1;
        memcpy(a->AreaArquivo, buffer.strptr, (size_t)tamanho);
        a->AreaArquivo[tamanho] = '\0';
    }
    LiberarBufferUnzip(&buffer);
    return falha ? falha : -1;
}

static int ExtrairTodos(ContextoThread *c, const ArgumentosLeitura *a) {
    if (c->NomeRecusado[0])
        return FalhaLeitura(a, "E#C2271", 1, MsgC2271, c->NomeRecusado, a->NomeArquivo);
    DCL *o = c->OpcoesUnzip;
    o->ncflag = 0;
    o->ntflag = 0;
    o->nvflag = 0;
    o->lpszExtractDir = a->DiretorioExtracao;
    int resultado = Wiz_SingleEntryUnzip(0, nullptr, 0, nullptr, o, c->FuncoesUnzip);
    if (resultado > PK_WARN)
        return FalhaLeitura(a, "E#C2227", 1, MsgC2227, a->NomeArquivo, resultado,
                            TextoErroUnzip(resultado));
    return 0;
}
