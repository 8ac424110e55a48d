// The media of a generation written out: size and date of the temporary
// archive, size and digest of the receipt, the free-room check, then
// parameter area, receipt and archive (its digest taken as it is copied)
// into the new output file, and the header, with its CRC and scrambling,
// at its start. Without a password the output is the
// plain archive alone.
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "common/errno_texts.h"
#include "common/md5.h"
#include "common/scrambler.h"
#include "common/text.h"
#include "media/generation.h"
#include "media/generation_texts.h"
#include "media/media_write.h"
#include "platform/descriptor_files.h"
#include "platform/descriptor_write.h"
#include "platform/file_create.h"
#include "platform/file_replace.h"
#include "platform/file_status.h"

enum { MargemEspaco = 1919 };

static int FalharCriarSaida(ContextoGeracao *g);
static void RemoverTemporario(ContextoGeracao *g);

int GravarMidiaGeracao(ContextoGeracao *g) {
    const ArgumentosMidia *a = g->a;
    unsigned char *c = g->Cabecalho;
    if (MedirArquivoZipMidia(g->ArquivoTemporario, c, &g->TamanhoArquivoZip, a->msg, a->tamMsg) != 0) return 1;
    if (g->CaminhoComprovante[0] &&
        MedirComprovanteMidia(g->CaminhoComprovante, c, &g->TamanhoComprovante, a->msg, a->tamMsg) != 0)
        return 1;

    int64_t necessario = (int64_t)g->TamanhoParametros + g->TamanhoComprovante +
                         g->TamanhoArquivoZip + MargemEspaco;
    if (ConferirEspacoLivre(a->ArquivoSaida, necessario, a->msg, a->tamMsg) != 0) return 1;

    // The media has no name until it is complete: a call killed midway
    // leaves no partial media, and the name is taken only while still free.
    ArquivoNovo novo;
    if (PrepararArquivoNovo(&novo, a->ArquivoSaida, 0) != 0) return FalharCriarSaida(g);
    SaidaMidia s = {novo.descritor, a->ArquivoSaida, 0, a->msg, a->tamMsg};
    int r = GravarParametrosMidia(&s, g->Parametros, g->TamanhoParametros);
    free(g->Parametros);
    g->Parametros = nullptr;
    if (r == 0 && g->CaminhoComprovante[0]) r = GravarComprovanteMidia(&s, g->CaminhoComprovante, g->TamanhoComprovante);
    if (r == 0) r = CopiarArquivoZipMidia(&s, g->ArquivoTemporario, g->TamanhoArquivoZip, c);
    if (r == 0) r = GravarCabecalhoMidia(&s, c);
    if (r == 0 && ConcluirArquivoNovo(&novo, 0) != 0) r = FalharCriarSaida(g);
    if (r != 0) {
        DescartarArquivoNovo(&novo);
        return 1;
    }
    g->SaidaCriada = 1;
    novo.descritor = -1;
    if (FecharSaidaMidia(&s) != 0) return 1;
    RemoverTemporario(g);
    return 0;
}

// The temporary archive is the output: it takes the output's name, which
// must still be free, without a copy, so it needs no room beyond its own;
// and the permissions a new file of the caller's would have.
int GravarArquivoSimplesGeracao(ContextoGeracao *g) {
    int d = AbrirDescritorLeitura(g->ArquivoTemporario);
    if (d < 0) {
        FormatarMensagem(g->a->msg, g->a->tamMsg, MsgGerErroAbrir, g->ArquivoTemporario,
                         MensagensErrno(errno));
        return 1;
    }
    DarPermissoesArquivoNovo(d);
    FecharDescritor(d);
    if (RenomearSemSubstituir(g->ArquivoTemporario, g->a->ArquivoSaida) != 0) {
        FormatarMensagem(g->a->msg, g->a->tamMsg, MsgGerErroCriar, g->a->ArquivoSaida,
                         MensagensErrno(errno));
        return 1;
    }
    g->TemporarioCriado = 0;
    g->SaidaCriada = 1;
    return 0;
}

// The output's name is taken only when no file of that name exists.
static int FalharCriarSaida(ContextoGeracao *g) {
    FormatarMensagem(g->a->msg, g->a->tamMsg, MsgGerErroCriar, g->a->ArquivoSaida, MensagensErrno(errno));
    return 1;
}

// A failed removal only leaves its message; the call goes on.
static void RemoverTemporario(ContextoGeracao *g) {
    if (RemoverArquivo(g->ArquivoTemporario) != 0 && errno != ENOENT)
        FormatarMensagem(g->a->msg, g->a->tamMsg, MsgGerErroRemover, g->ArquivoTemporario,
                         MensagensErrno(errno));
    g->TemporarioCriado = 0;
}
