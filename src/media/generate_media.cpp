// VormelioEx and Vormelio: a new media from a list of input files, stage
// after stage; a failure at any stage removes what the call made.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "Vormelio.h"
#include "common/text.h"
#include "media/generation.h"
#include "media/generation_texts.h"
#include "media/media_lock.h"
#include "platform/descriptor_files.h"
#include "platform/file_create.h"
#include "zip/zip_build.h"

static void EncerrarGeracao(ContextoGeracao *g, int resultado);

VormelioLong VormelioEx(char *ListaArquivos, char *ArquivoSaida, char *ArquivoComprovante,
                        char *TipoClasse, char *TipoDocumento, char *DescricaoDocumento,
                        char *ChaveSeguranca, char *OpcoesFuncionamento, char *VersaoMaior,
                        char *VersaoMenor, char *VersaoRevisao, char *UFDestino,
                        char *InfoAdicionais, char *Senha, char *msg, int tamMsg) {
    SERIALIZAR_MIDIA();
    if (msg && tamMsg > 0) msg[0] = '\0';
    const ArgumentosMidia a = {ListaArquivos, ArquivoSaida, ArquivoComprovante, TipoClasse,
                                 TipoDocumento, DescricaoDocumento, ChaveSeguranca,
                                 OpcoesFuncionamento, VersaoMaior, VersaoMenor, VersaoRevisao,
                                 UFDestino, InfoAdicionais, Senha, msg, tamMsg};
    ContextoGeracao *g = (ContextoGeracao *)calloc(1, sizeof(ContextoGeracao));
    if (!g) {
        FormatarMensagem(msg, tamMsg, MsgGerFaltouMemoria);
        return 1;
    }
    g->a = &a;
    g->ReservaPasta = -1;
    IniciarCabecalho(g->Cabecalho);

    int r = ConferirArgumentosGeracao(g);
    if (r == 0) r = LerListaGeracao(g);
    if (r == 0) r = ConferirCamposGeracao(g);
    if (r == 0) r = MontarCabecalhoGeracao(g);
    if (r == 0) r = CompactarArquivosGeracao(g);
    if (r == 0) {
        // Without a password the output is the plain archive: no header and
        // no self-test.
        if (SenhaEmVigor[0] == '\0') {
            r = GravarArquivoSimplesGeracao(g);
        } else {
            r = GravarMidiaGeracao(g);
            if (r == 0) r = TestarMidiaGeracao(g);
        }
    }
    EncerrarGeracao(g, r);
    free(g);
    return r == 0 ? 0 : 1;
}

VormelioLong Vormelio(char *ArquivoOrigem, char *ExtensaoDestino, char *ArquivoSaida,
                      char *ArquivoComprovante, char *TipoDocumento, char *DescricaoDocumento,
                      char *ChaveSeguranca, char *OpcoesFuncionamento, char *VersaoMaior,
                      char *VersaoMenor, char *VersaoRevisao, char *UFDestino,
                      char *InfoAdicionais, char *msg, int tamMsg) {
    SERIALIZAR_MIDIA();
    const char *origem = ArquivoOrigem ? ArquivoOrigem : "";
    const char *extensao = ExtensaoDestino ? ExtensaoDestino : "";
    size_t tamanho = strlen(origem) + strlen(extensao) + sizeof ",,0;";
    char *lista = (char *)malloc(tamanho);
    if (!lista) {
        FormatarMensagem(msg, tamMsg, MsgGerFaltouMemoria);
        return 1;
    }
    snprintf(lista, tamanho, "%s,%s,0;", origem, extensao);
    if (!TextoPresente(UFDestino)) {
        free(lista);
        FormatarMensagem(msg, tamMsg, MsgGerFaltouUF);
        return 1;
    }
    char classe[16];
    snprintf(classe, sizeof classe, "%s", ClasseEspecial);
    char semSenha[1] = "";
    VormelioLong r = VormelioEx(lista, ArquivoSaida, ArquivoComprovante, classe, TipoDocumento,
                                DescricaoDocumento, ChaveSeguranca, OpcoesFuncionamento,
                                VersaoMaior, VersaoMenor, VersaoRevisao, UFDestino,
                                InfoAdicionais, semSenha, msg, tamMsg);
    free(lista);
    return r;
}

// What a call leaves: on failure no output and no temporary archive; on
// every exit no signature file, no callback record and no parameter area.
// A signature file that cannot be removed is reported like the temporary
// archive: after a success its message stays in msg; after a failure the
// failure's own message does.
static void EncerrarGeracao(ContextoGeracao *g, int resultado) {
    if (resultado != 0 && g->SaidaCriada) RemoverArquivo(g->a->ArquivoSaida);
    if (g->TemporarioCriado) RemoverArquivo(g->ArquivoTemporario);
    char aviso[1000] = "";
    if (RemoverAssinaturas(g->Entradas, aviso, sizeof aviso) != 0 && resultado == 0)
        FormatarMensagem(g->a->msg, g->a->tamMsg, "%s", aviso);
    if (g->PastaAssinaturas[0]) RemoverPastaTemporaria(g->PastaAssinaturas);
    LiberarPastaTemporarios(g->ReservaPasta);
    g->ReservaPasta = -1;
    LiberarFuncoesZip();
    free(g->Parametros);
    g->Parametros = nullptr;
}
