// The new media written under its temporary name: free space, header and
// parameter area, receipt, archive, through the write pieces that the
// generation uses too.
#include "media/update.h"

#include "common/errno_texts.h"
#include "common/text.h"
#include "media/media_write.h"
#include "media/update_resources.h"
#include "media/generation_texts.h"
#include "media/update_texts.h"
#include "platform/file_create.h"
#include "platform/file_exchange.h"
#include "platform/file_replace.h"

#include <errno.h>
#include <stdio.h>

int GravarMidiaAtualizada(ContextoAtualizacao *c) {
    int64_t comprovante = c->CaminhoComprovante[0] ? c->TamanhoComprovanteNovo
                                                   : (int64_t)c->TamanhoComprovanteGuardado;
    int64_t necessario = c->TamanhoArquivoZip + 1919 + c->TamanhoParametros + comprovante;
    if (ConferirEspacoLivre(c->DestinoMidia, necessario, c->msg, c->tamMsg) != 0) return 1;

    // Beside the temporary archive, which lies on the media's file system.
    int n = snprintf(c->MidiaTemporaria, sizeof c->MidiaTemporaria, "%s2", c->ArquivoTemporario);
    if (n < 0 || (size_t)n >= sizeof c->MidiaTemporaria) {
        FormatarMensagem(c->msg, c->tamMsg, MsgAtuErroCriar, c->MidiaTemporaria, MensagensErrno(ENAMETOOLONG));
        return 1;
    }

    RecursosAtualizacao.DescritorSaida = CriarDescritorExclusivo(c->MidiaTemporaria);
    if (RecursosAtualizacao.DescritorSaida < 0 && errno == EEXIST) {
        // Taken by a file that is not this call's: a name of its own.
        RecursosAtualizacao.DescritorSaida =
            CriarTemporarioAtualizacao(c, SufixoTemporario2, c->MidiaTemporaria, sizeof c->MidiaTemporaria);
    }
    if (RecursosAtualizacao.DescritorSaida < 0) {
        FormatarMensagem(c->msg, c->tamMsg, MsgAtuErroCriar, c->MidiaTemporaria, MensagensErrno(errno));
        return 1;
    }
    c->MidiaTemporariaCriada = 1;
    // The media keeps its permissions, and its owner where the process may.
    CopiarDonoPermissoes(RecursosAtualizacao.DescritorSaida, c->DestinoMidia);

    SaidaMidia s = SaidaAtualizacao(c);
    if (GravarParametrosMidia(&s, RecursosAtualizacao.Parametros, c->TamanhoParametros) != 0) return 1;
    // A new receipt, or the old one's stored bytes as they are.
    int r = c->CaminhoComprovante[0]
                ? GravarComprovanteMidia(&s, c->CaminhoComprovante, c->TamanhoComprovanteNovo)
                : c->TamanhoComprovanteGuardado == 0
                      ? 0
                      : GravarBytesMidia(&s, RecursosAtualizacao.ComprovanteGuardado, c->TamanhoComprovanteGuardado);
    if (r != 0 || CopiarArquivoZipMidia(&s, c->ArquivoTemporario, c->TamanhoArquivoZip, c->Cabecalho) != 0 ||
        GravarCabecalhoMidia(&s, c->Cabecalho) != 0)
        return 1;
    // The final move waits until the new media is on disk: its writing
    // starts now, while the self-test reads it.
    ComecarGravacaoNoDisco(s.Descritor);
    if (FecharSaidaAtualizacao(c) != 0) return 1;
    if (RemoverArquivoAtualizacao(c->ArquivoTemporario) != 0)
        FormatarMensagem(c->msg, c->tamMsg, MsgAtuErroRemover, c->ArquivoTemporario, MensagensErrno(errno));
    c->TemporarioCriado = 0;
    return 0;
}

SaidaMidia SaidaAtualizacao(ContextoAtualizacao *c) {
    return SaidaMidia{RecursosAtualizacao.DescritorSaida, c->NomeArquivo, 1, c->msg, c->tamMsg};
}

int FecharSaidaAtualizacao(ContextoAtualizacao *c) {
    SaidaMidia s = SaidaAtualizacao(c);
    RecursosAtualizacao.DescritorSaida = -1;
    return FecharSaidaMidia(&s);
}
