// The new media tested through the reading path before the call succeeds.
#include "Vormelio.h"
#include "common/text.h"
#include "log/log.h"
#include "media/generation.h"
#include "media/generation_texts.h"

enum { TamMsgTeste = 1000 };

int TestarMidiaGeracao(ContextoGeracao *g) {
    const ArgumentosMidia *a = g->a;
    char mensagem[TamMsgTeste] = "";
    if (TestaMidiaZuv(a->ArquivoSaida, a->TipoClasse, a->TipoDocumento, g->Entradas, NivelLog,
                      mensagem, TamMsgTeste) != 0) {
        FormatarMensagem(a->msg, a->tamMsg, MsgGerErroMidia, mensagem);
        return 1;
    }
    return 0;
}
