// The self-test of the new media and its move over the old one (steps 34 and
// 35).
#include "media/update.h"

#include "common/text.h"
#include "log/log.h"
#include "media/update_resources.h"
#include "media/update_texts.h"
#include "platform/file_replace.h"
#include "platform/thread_slot.h"

#include <errno.h>
#include <string.h>

int SubstituirMidiaAntiga(ContextoAtualizacao *c) {
    // The self-test finds a file by the base name after the last '\' of its
    // path: the table names the files in that form, as the generation's does.
    for (int i = 0; i < c->QuantidadeEntradas; i++)
        for (char *p = EntradasAtualizacao[i].Arquivo.Caminho; *p; p++)
            if (*p == '/') *p = '\\';
    if (TestaMidiaZuv(c->MidiaTemporaria, c->TipoClasse, c->TipoDocumento, EntradasAtualizacao,
                      NivelLog, c->msg, c->tamMsg) != 0) {
        FormatarMensagem(c->msg, c->tamMsg, "%s", MsgAtuErroGravacaoMidia);
        return 1;
    }
    // One rename within one file system: the media's name holds the old
    // media or the complete new one at every instant.
    if (SubstituirArquivoGravado(c->MidiaTemporaria, c->NomeArquivo) != 0) {
        char texto[256];
        FormatarMensagem(c->msg, c->tamMsg, MsgAtuErroMover, c->MidiaTemporaria, c->NomeArquivo,
                         TextoErroSistema(errno, texto, sizeof texto));
        return 1;
    }
    c->MidiaTemporariaCriada = 0;
    return 0;
}
