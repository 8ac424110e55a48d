// DescompactaMidiaZuvEx, the one reader of media files: a context for the
// call in the thread's slot, then the stages in file order, each of which
// passes or ends the call with its result and message; the context's
// resources are released on every road.
#include <Vormelio.h>

#include <stdlib.h>

#include "log/log.h"
#include "media/format.h"
#include "media/media_lock.h"
#include "media/read_context.h"
#include "media/read_texts.h"
#include "platform/system_error.h"
#include "platform/thread_slot.h"

static int ObterContextoLeitura(char *DiretorioExtracao, ContextoThread **saida);

VormelioLong DescompactaMidiaZuvEx(char *NomeArquivo, char *DiretorioExtracao, char *TipoClasse,
                                    char *TipoDocumento, char *ChaveSeguranca, char *Senha,
                                    int TamanhoEnvelope, char **Parametros, int *TamanhoParametros,
                                    char *NomeArquivoNaMidia, char *AreaArquivo,
                                    VormelioLong *TamanhoAreaArquivo,
                                    VormelioLong *AreaComprovante,
                                    VormelioLong *TamanhoComprovante, char *NomeArquivoDestino,
                                    char *InfoAdicionais, char *Versao, int nivelLog, char *msg,
                                    int tamMsg) {
    SERIALIZAR_MIDIA();
    NivelLog = (int16_t)nivelLog;
    if (msg && tamMsg > 0) msg[0] = '\0';

    ContextoThread *c = nullptr;
    if (ObterContextoLeitura(DiretorioExtracao, &c) != 0) return 1;

    ArgumentosLeitura a = {NomeArquivo,        DiretorioExtracao, TipoClasse,       TipoDocumento,
                           ChaveSeguranca,     Senha,             TamanhoEnvelope,  Parametros,
                           TamanhoParametros,  NomeArquivoNaMidia, AreaArquivo,     TamanhoAreaArquivo,
                           AreaComprovante,    TamanhoComprovante, NomeArquivoDestino, InfoAdicionais,
                           Versao,             msg,               tamMsg};
    unsigned char cabecalho[TamCabecalhoMidia];
    int r = LerCabecalhoMidia(c, &a, cabecalho);
    if (r == 0) r = LerPartesMidia(c, &a, cabecalho);
    if (r == 0) r = TestarArquivoMidia(c, &a);
    if (r == 0) r = ConferirListasMidia(c, &a);
    if (r == 0) r = ListarArquivoMidia(c, &a);
    if (r == 0) r = VerificarMembrosMidia(c, &a);
    if (r == 0) r = EntregarMembrosMidia(c, &a);
    LiberarContextoThread();
    return r < 0 ? 0 : r;
}

// The context of the call: a fresh one of the reader's own with an
// extraction folder or when the slot holds none, else the one a wrapper
// published. 0, or 1 after logging the failure.
static int ObterContextoLeitura(char *DiretorioExtracao, ContextoThread **saida) {
    char texto[256];
    int erro = GarantirSlotContexto();
    if (erro != 0) {
        GravarLog(0, LogC2253, erro, TextoErroSistema(erro, texto, sizeof texto));
        return 1;
    }
    ContextoThread *c = nullptr;
    if (!DiretorioExtracao) {
        c = ContextoAtual(&erro);
        if (erro != 0) {
            GravarLog(0, LogC2255, erro, TextoErroSistema(erro, texto, sizeof texto));
            return 1;
        }
    }
    if (c) {
        c->ContextoProprio = 0;
    } else {
        c = PublicarContextoNovo(&erro);
        if (!c) {
            GravarLog(0, LogC2254, erro, TextoErroSistema(erro, texto, sizeof texto));
            return 1;
        }
        c->ContextoProprio = 1;
    }
    *saida = c;
    return 0;
}
