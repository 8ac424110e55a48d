// One update at a time per media: the media is opened and locked before it
// is checked, and stays locked until the call ends. The lock belongs to the
// open file, so a crash ends it and leaves nothing behind.
#include "media/update.h"

#include "common/text.h"
#include "media/update_texts.h"
#include "platform/descriptor_files.h"
#include "platform/file_lock.h"
#include "platform/file_replace.h"

#include <errno.h>
#include <stdio.h>

// An update that ends replaces the media's file: a lock taken on the file
// it replaced is taken again on the new one.
enum { TentativasTrava = 3 };

int TravarMidiaAtualizacao(ContextoAtualizacao *c) {
    c->DescritorMidia = -1;
    // A media reached through a symbolic link is replaced where the link
    // points, so that the link stays a link.
    if (ArquivoFinal(c->NomeArquivo, c->DestinoMidia, sizeof c->DestinoMidia) != 0)
        snprintf(c->DestinoMidia, sizeof c->DestinoMidia, "%s", c->NomeArquivo);
    for (int tentativa = 0; tentativa < TentativasTrava; tentativa++) {
        c->DescritorMidia = AbrirDescritorLeitura(c->DestinoMidia);
        if (c->DescritorMidia < 0) {
            // The check of the media that follows tells what is wrong with it.
            c->ErroAberturaMidia = errno;
            return 0;
        }
        if (TravarDescritorExclusivo(c->DescritorMidia) != 0) {
            int erro = errno;
            if (erro == EWOULDBLOCK) {
                LiberarMidiaAtualizacao(c);
                FormatarMensagem(c->msg, c->tamMsg, MsgAtuMidiaEmUso, c->NomeArquivo);
                return 1;
            }
            // A file system without such locks (some network mounts): the
            // check before the final move still refuses to replace a media
            // that another update replaced meanwhile.
        }
        IdentidadeArquivo agora;
        if (IdentidadeDescritor(c->DescritorMidia, &c->IdentidadeMidia) == 0 &&
            IdentidadeCaminho(c->DestinoMidia, &agora) == 0 && MesmaIdentidade(&agora, &c->IdentidadeMidia))
            return 0;
        LiberarMidiaAtualizacao(c);
    }
    FormatarMensagem(c->msg, c->tamMsg, MsgAtuMidiaEmUso, c->NomeArquivo);
    return 1;
}

void LiberarMidiaAtualizacao(ContextoAtualizacao *c) {
    if (c->DescritorMidia >= 0) {
        FecharDescritor(c->DescritorMidia);
        c->DescritorMidia = -1;
    }
}
