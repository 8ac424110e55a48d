// The self-test of the new media and its move over the old one.
#include "media/update.h"

#include "common/errno_texts.h"
#include "common/text.h"
#include "log/log.h"
#include "media/update_resources.h"
#include "media/update_texts.h"
#include "platform/file_transfer.h"
#include "platform/file_exchange.h"
#include "platform/system_error.h"

#include <errno.h>
#include <stdio.h>
#include <string.h>

enum { TamAvisoAtualizacao = 2048 };

int SubstituirMidiaAntiga(ContextoAtualizacao *c) {
    // The self-test finds a file by the base name after the last '\' of its
    // path: the table names the files in that form, as the generation's does.
    for (int i = 0; i < c->QuantidadeEntradas; i++)
        for (char *p = EntradasAtualizacao[i].Arquivo.Caminho; *p; p++)
            if (*p == '/') *p = '\\';
    // The self-test empties the buffer: a message of a step that did not end
    // the update (free-space query, removal of the temporary archive) is
    // given back to the caller afterwards.
    char aviso[TamAvisoAtualizacao] = "";
    if (c->msg && c->tamMsg > 0) snprintf(aviso, sizeof aviso, "%s", c->msg);
    if (TestaMidiaZuv(c->MidiaTemporaria, c->TipoClasse, c->TipoDocumento, EntradasAtualizacao,
                      NivelLog, c->msg, c->tamMsg) != 0) {
        FormatarMensagem(c->msg, c->tamMsg, "%s", MsgAtuErroGravacaoMidia);
        return 1;
    }
    // One exchange of names within one file system, and only while the
    // media's name still holds the file that was locked and checked: the
    // name holds the old media or the complete new one at every instant, and
    // a file that took its place meanwhile is left as it is.
    if (SubstituirArquivoConferido(c->MidiaTemporaria, c->DestinoMidia, &c->IdentidadeMidia) != 0) {
        int erro = errno;
        // Two mounts of one file system do not rename into each other: the
        // complete media is then copied beside the old one and renamed there.
        IdentidadeArquivo agora;
        if (erro == EXDEV && (IdentidadeCaminho(c->DestinoMidia, &agora) != 0 ||
                              !MesmaIdentidade(&agora, &c->IdentidadeMidia)))
            erro = ESTALE;
        if (erro == ESTALE) {
            FormatarMensagem(c->msg, c->tamMsg, MsgAtuMidiaAlterada, c->NomeArquivo);
            return 1;
        }
        if (erro != EXDEV || CopiarArquivoSistema(c->MidiaTemporaria, c->DestinoMidia, 0) != 0) {
            if (erro == EXDEV) erro = errno;
            char texto[256];
            FormatarMensagem(c->msg, c->tamMsg, MsgAtuErroMover, c->MidiaTemporaria, c->NomeArquivo,
                             TextoErroSistema(erro, texto, sizeof texto));
            return 1;
        }
        RemoverArquivoAtualizacao(c->MidiaTemporaria);
    }
    // After the exchange the old media stands under the temporary name until
    // it is removed: one that stays is reported, and the update stands.
    if (RemoverArquivoAtualizacao(c->MidiaTemporaria) != 0 && !aviso[0])
        FormatarMensagem(aviso, sizeof aviso, MsgAtuErroRemover, c->MidiaTemporaria,
                         MensagensErrno(errno));
    c->MidiaTemporariaCriada = 0;
    if (aviso[0]) FormatarMensagem(c->msg, c->tamMsg, "%s", aviso);
    return 0;
}
