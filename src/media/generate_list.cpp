// The input list of a generation, entry by entry into the table: the
// reserved device names, the status of every file, and the signing of each
// file whose entry names a certificate.
#include <errno.h>
#include <stdio.h>
#include <string.h>
#include <strings.h>

#include "common/text.h"
#include "media/generation.h"
#include "media/generation_texts.h"
#include "common/errno_texts.h"
#include "platform/file_create.h"
#include "platform/file_status.h"
#include "signature/signature.h"

static int GuardarEntrada(const EntradaLista *entrada, void *dados);
static const char *NomeReservado(const char *caminho);
static int CriarPastaAssinaturas(ContextoGeracao *g);

int LerListaGeracao(ContextoGeracao *g) {
    const ArgumentosMidia *a = g->a;
    int r = PercorrerListaArquivos(a->ListaArquivos, RegrasEscritor, &g->QuantidadeEntradas,
                                   GuardarEntrada, g, a->msg, a->tamMsg);
    if (r != 0) return 1;
    if (g->QuantidadeEntradas == 0) {
        FormatarMensagem(a->msg, a->tamMsg, "%s", MsgGerSemEntradas);
        return 1;
    }
    return 0;
}

static int GuardarEntrada(const EntradaLista *entrada, void *dados) {
    ContextoGeracao *g = (ContextoGeracao *)dados;
    const ArgumentosMidia *a = g->a;
    const char *primeiro = entrada->Parametros[0];
    const char *reservado = NomeReservado(primeiro);
    if (reservado) {
        FormatarMensagem(a->msg, a->tamMsg, MsgGerNomeReservado, primeiro, reservado);
        return 1;
    }
    ArquivosEntrada *e = &g->Entradas[g->QuantidadeEntradas];
    CopiarTextoCortado(e->Arquivo.Caminho, sizeof e->Arquivo.Caminho, primeiro);
    for (char *p = e->Arquivo.Caminho; *p; p++)
        if (*p == '/') *p = '\\';
    if (EstadoArquivo(e->Arquivo.Caminho, &e->Arquivo.Tamanho, &e->Arquivo.DataModificacao, nullptr) != 0) {
        FormatarMensagem(a->msg, a->tamMsg, MsgGerNaoExiste, e->Arquivo.Caminho);
        return 1;
    }
    if (entrada->Quantidade < 2) {
        FormatarMensagem(a->msg, a->tamMsg, MsgGerFaltouExtensao, e->Arquivo.Caminho);
        return 1;
    }
    snprintf(e->Arquivo.ExtensaoDestino, sizeof e->Arquivo.ExtensaoDestino, "%.*s",
             TamExtensaoDestino, entrada->Parametros[1]);
    e->Arquivo.Numero = entrada->Quantidade >= 3
                            ? ConverterCampoNumerico(entrada->Parametros[2],
                                                     (int)strlen(entrada->Parametros[2]))
                            : 0;
    if (entrada->Quantidade >= 4)
        snprintf(e->IdCertificado, sizeof e->IdCertificado, "%.*s", TamIdCertificado,
                 entrada->Parametros[3]);
    if (e->IdCertificado[0]) {
        if (CriarPastaAssinaturas(g) != 0) return 1;
        // Signed under the file's base name, as the archive stores it. A
        // repeated base name replaces the call's own signature file, and the
        // archive then refuses the name.
        if (AssinarArquivo(e, g->PastaAssinaturas, a->msg, a->tamMsg) != 0) return 1;
        if (EstadoArquivo(e->Assinatura.Caminho, &e->Assinatura.Tamanho, &e->Assinatura.DataModificacao, nullptr) != 0) {
            FormatarMensagem(a->msg, a->tamMsg, MsgGerNaoExiste, e->Assinatura.Caminho);
            return 1;
        }
        g->QuantidadeNomes++;
    }
    if (entrada->Quantidade >= 5)
        snprintf(e->Arquivo.MD5Esperado, sizeof e->Arquivo.MD5Esperado, "%.*s", TamMD5Esperado,
                 entrada->Parametros[4]);
    g->QuantidadeEntradas++;
    g->QuantidadeNomes++;
    return 0;
}

// The reserved device name the path's file name stands for, or null: its
// base name up to its first '.'.
static const char *NomeReservado(const char *caminho) {
    const char *nome = NomeBaseCaminho(caminho);
    size_t n = strcspn(nome, ".");
    for (const char *reservado : NomesReservados)
        if (strlen(reservado) == n && strncasecmp(nome, reservado, n) == 0) return reservado;
    return nullptr;
}

// The signature files go into a folder of the call's own in the output's
// folder ("G_Zuv_<hex>.sig"), held with the temporaries: no file of the
// user's can be in the way or be replaced, and what a killed call left is
// removed by the next one.
static int CriarPastaAssinaturas(ContextoGeracao *g) {
    if (g->PastaAssinaturas[0]) return 0;
    if (g->ReservaPasta < 0) g->ReservaPasta = ReservarPastaTemporarios(g->PastaSaida, PrefixoTemporario);
    if (CriarPastaTemporariaExclusiva(g->RaizTemporario, SufixoPastaAssinaturas, g->PastaAssinaturas,
                                      sizeof g->PastaAssinaturas) != 0) {
        FormatarMensagem(g->a->msg, g->a->tamMsg, MsgGerErroCriar, g->PastaAssinaturas, MensagensErrno(errno));
        g->PastaAssinaturas[0] = '\0';
        return 1;
    }
    return 0;
}
