// The argument checks of a generation, in their order: the list and the
// output (which must not exist), the temporary archive's name, then, after
// the list, the receipt and the fields.
#include <stdio.h>
#include <string.h>

#include "common/text.h"
#include "media/generation.h"
#include "media/generation_texts.h"
#include "platform/file_status.h"
#include "platform/paths.h"

static int Falhar(ContextoGeracao *g, const char *mensagem) {
    FormatarMensagem(g->a->msg, g->a->tamMsg, "%s", mensagem);
    return 1;
}

int ConferirArgumentosGeracao(ContextoGeracao *g) {
    const ArgumentosMidia *a = g->a;
    if (!TextoPresente(a->ListaArquivos)) return Falhar(g, MsgGerFaltouLista);
    if (!TextoPresente(a->ArquivoSaida)) return Falhar(g, MsgGerFaltouSaida);
    if (EstadoArquivo(a->ArquivoSaida, nullptr, nullptr, nullptr) == 0) {
        FormatarMensagem(a->msg, a->tamMsg, MsgGerJaExiste, a->ArquivoSaida);
        return 1;
    }
    // The output's folder holds the temporary archive and the signature
    // files: the name up to its last separator, else the current folder.
    const char *barra = UltimoSeparador(a->ArquivoSaida, "\\/");
    int n = barra ? snprintf(g->PastaSaida, sizeof g->PastaSaida, "%.*s",
                             (int)(barra - a->ArquivoSaida), a->ArquivoSaida)
                  : snprintf(g->PastaSaida, sizeof g->PastaSaida, ".");
    // The temporary archive's name: the folder, "\G_Zuv_", its 16 digits
    // (drawn when it is made) and ".temp".
    int t = snprintf(g->RaizTemporario, sizeof g->RaizTemporario, "%s\\%s", g->PastaSaida,
                     PrefixoTemporario);
    size_t completo = (size_t)t + 16 + strlen(SufixoTemporario);
    if (n < 0 || (size_t)n >= sizeof g->PastaSaida || t < 0 || completo >= sizeof g->ArquivoTemporario) {
        FormatarMensagem(a->msg, a->tamMsg, MsgGerNomeLongo, a->ArquivoSaida);
        return 1;
    }
    return 0;
}

int ConferirCamposGeracao(ContextoGeracao *g) {
    const ArgumentosMidia *a = g->a;
    if (TextoPresente(a->ArquivoComprovante)) {
        snprintf(g->CaminhoComprovante, sizeof g->CaminhoComprovante, "%.*s",
                 TamCaminhoComprovante, a->ArquivoComprovante);
        if (EstadoArquivo(g->CaminhoComprovante, nullptr, nullptr, nullptr) != 0) {
            FormatarMensagem(a->msg, a->tamMsg, MsgGerNaoExiste, g->CaminhoComprovante);
            return 1;
        }
    }
    if (!TextoPresente(a->TipoClasse)) return Falhar(g, MsgGerFaltouClasse);
    int padrao = strncmp(a->TipoClasse, ClassePadrao, strlen(ClassePadrao)) == 0;
    int especial = strncmp(a->TipoClasse, ClasseEspecial, strlen(ClasseEspecial)) == 0;
    if (!padrao && !especial) {
        FormatarMensagem(a->msg, a->tamMsg, MsgGerClasseInvalida, a->TipoClasse);
        return 1;
    }
    if (!TextoPresente(a->TipoDocumento)) return Falhar(g, MsgGerFaltouTipoDocumento);
    if (!TextoPresente(a->DescricaoDocumento) && especial) return Falhar(g, MsgGerFaltouDescricao);
    if (!TextoPresente(a->ChaveSeguranca)) return Falhar(g, MsgGerFaltouChave);
    const char *opcoes = a->OpcoesFuncionamento;
    if (!TextoPresente(opcoes)) return Falhar(g, MsgGerFaltouOpcoes);
    if (opcoes[0] < '0' || opcoes[0] > '3') return Falhar(g, MsgGerAutenticacaoInvalida);
    if (opcoes[1] != '\0' && opcoes[1] != '0' && opcoes[1] != '1')
        return Falhar(g, MsgGerCarimboInvalido);
    if (!TextoPresente(a->UFDestino) && !padrao) return Falhar(g, MsgGerFaltouUF);
    return 0;
}
