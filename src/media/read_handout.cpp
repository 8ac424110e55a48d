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
#include "platform/file_replace.h"

static int MembroParaArquivo(ContextoThread *c, const ArgumentosLeitura *a);
static int MembroParaMemoria(ContextoThread *c, const ArgumentosLeitura *a);
static int ExtrairTodos(ContextoThread *c, const ArgumentosLeitura *a);

// The largest member size a 32-bit room reports, with room for its NUL.
static const VormelioLong MaiorTamanhoMembro = 0x7FFFFFFE;

int EntregarMembrosMidia(ContextoThread *c, const ArgumentosLeitura *a) {
    if (a->NomeArquivoNaMidia && a->NomeArquivoNaMidia[0]) {
        if (!a->NomeArquivoDestino || !a->NomeArquivoDestino[0]) return MembroParaMemoria(c, a);
        int r = MembroParaArquivo(c, a);
        if (r != 0) return r;
    }
    if (a->DiretorioExtracao) return ExtrairTodos(c, a);
    return -1;
}

// The destination is the caller's own name: a link there is followed, an
// existing file is replaced keeping its permissions and owner, and what is
// no regular file (a device, a FIFO, a folder) is refused, never replaced.
static int MembroParaArquivo(ContextoThread *c, const ArgumentosLeitura *a) {
    const int opcoes = NovoSubstituir | NovoSeguirLink;
    ArquivoNovo novo;
    if (PrepararArquivoNovo(&novo, a->NomeArquivoDestino, opcoes) != 0)
        return FalhaLeitura(a, "E#C2201", 1, MsgC2201, a->NomeArquivoDestino, MensagensErrno(errno));
    c->SaidaMembro = AbrirStreamDescritor(novo.descritor, "wb");
    if (!c->SaidaMembro) {
        int erro = errno;
        DescartarArquivoNovo(&novo);
        return FalhaLeitura(a, "E#C2201", 1, MsgC2201, a->NomeArquivoDestino, MensagensErrno(erro));
    }

    DCL *o = c->OpcoesUnzip;
    c->DescartarAviso = 1;
    o->fQuiet = 2;
    o->ncflag = 1;
    o->ntflag = 0;
    o->nvflag = 0;
    char *incluidos[1] = {a->NomeArquivoNaMidia};
    int resultado = Wiz_SingleEntryUnzip(1, incluidos, 0, nullptr, o, c->FuncoesUnzip);
    if (DescarregarStream(c->SaidaMembro) != 0 && resultado <= PK_WARN) resultado = PK_DISK;
    int nomeado = 0, erro = 0;
    if (resultado <= PK_WARN) {
        nomeado = ConcluirArquivoNovo(&novo, opcoes) == 0;
        erro = errno;
    }
    FecharStream(c->SaidaMembro);
    c->SaidaMembro = nullptr;
    novo.descritor = -1;
    DescartarArquivoNovo(&novo);
    if (resultado > PK_WARN)
        return FalhaLeitura(a, "E#C2222", 1, MsgC2222, a->NomeArquivo, resultado,
                            TextoErroUnzip(resultado));
    if (!nomeado)
        return FalhaLeitura(a, "E#C2201", 1, MsgC2201, a->NomeArquivoDestino, MensagensErrno(erro));
    return 0;
}

// The member is unpacked straight into the caller's area, with room kept
// for the NUL, and stopped as soon as it outgrows it; without an area (or
// without its room) it is only counted. So the call holds no more than
// the caller's room and one working block, whatever the member's size.
static int MembroParaMemoria(ContextoThread *c, const ArgumentosLeitura *a) {
    char *area = a->TamanhoAreaArquivo ? a->AreaArquivo : nullptr;
    VormelioLong sala = area && *a->TamanhoAreaArquivo > 1 ? *a->TamanhoAreaArquivo - 1 : 0;
    uint64_t tamanho = 0;
    int r = Wiz_UnzipToArea(a->NomeArquivo, c->InicioArquivo, c->NomeCompletoSolicitado,
                            c->FuncoesUnzip, area, (uint64_t)sala, &tamanho);
    if (r == 3) return FalhaLeitura(a, "E#C2261", 1, MsgC2261, a->NomeArquivo, r, TextoErroUnzip(r));
    // The size as the caller's 32-bit room can hold it: a member of 2 GiB
    // or more never fits an area.
    VormelioLong medido = tamanho < (uint64_t)MaiorTamanhoMembro ? (VormelioLong)tamanho
                                                                  : MaiorTamanhoMembro;
    if (r == 0) medido = 0;
    if (!a->AreaArquivo) {
        if (a->TamanhoAreaArquivo) *a->TamanhoAreaArquivo = medido;
        return -1;
    }
    if (medido == 0) return FalhaLeitura(a, "E#C2262", 1, MsgC2262, a->NomeArquivoNaMidia);
    if (!a->TamanhoAreaArquivo)
        return FalhaLeitura(a, "E#C2235", 1, MsgC2235, a->NomeArquivoNaMidia);
    *a->TamanhoAreaArquivo = medido + 1;
    if (r == 2) return FalhaLeitura(a, "E#C2234", 1, MsgC2234, a->NomeArquivoNaMidia);
    a->AreaArquivo[medido] = '\0';
    return -1;
}

// Every member into the folder: the temporaries the test pass prepared take
// their places, or, when it could not prepare them, an extraction pass.
static int ExtrairTodos(ContextoThread *c, const ArgumentosLeitura *a) {
    if (c->NomeRecusado[0])
        return FalhaLeitura(a, "E#C2271", 1, MsgC2271, c->NomeRecusado, a->NomeArquivo);
    if (c->ExtracaoPreparada) {
        int resultado = MoverExtracaoPreparada(c);
        if (resultado > PK_WARN)
            return FalhaLeitura(a, "E#C2227", 1, MsgC2227, a->NomeArquivo, resultado,
                                TextoErroUnzip(resultado));
        return 0;
    }
    DescartarExtracaoPreparada(c);
    // Without room for the members, the extraction fails whole.
    if (c->ExtracaoSemEspaco)
        return FalhaLeitura(a, "E#C2227", 1, MsgC2227, a->NomeArquivo, PK_DISK, TextoErroUnzip(PK_DISK));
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
