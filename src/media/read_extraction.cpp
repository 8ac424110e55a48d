// Reading, the extraction prepared by the test pass: every member the pass
// unpacks is written as it comes into a temporary of its own in the
// extraction folder, so the members are decrypted and inflated once. The
// extraction renames the temporaries into place after the list match and
// the verification; on every other road the release removes them, so a
// failed call extracts nothing. When a temporary cannot be made or written,
// the preparation is given up and the extraction runs its own pass.
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "media/read_context.h"
#include "platform/file_status.h"
#include "platform/descriptor_files.h"
#include "platform/file_create.h"
#include "platform/file_replace.h"
#include "platform/paths.h"

enum { TamBlocoPreparado = 64 * 1024 };

// The start of the names of the extraction's temporaries.
static const char PrefixoExtracao[] = ".vzuv_";

static int EhPastaNoArquivo(const char *nome);
static int DestinoExtracao(const ContextoThread *c, int i, char *alvo, size_t tamanho);
static void LargarTemporario(TemporarioExtracao *t);
static void DesistirDaPreparacao(ContextoThread *c, int erro);

int DevePrepararExtracao(const ArgumentosLeitura *a) {
    if (!a->DiretorioExtracao || !a->DiretorioExtracao[0]) return 0;
    // A member handed out in memory ends the call without an extraction.
    if (a->NomeArquivoNaMidia && a->NomeArquivoNaMidia[0] &&
        (!a->NomeArquivoDestino || !a->NomeArquivoDestino[0]))
        return 0;
    int pasta = 0;
    return EstadoArquivo(a->DiretorioExtracao, nullptr, nullptr, &pasta) == 0 && pasta;
}

TemporarioExtracao *AbrirTemporarioExtracao(ContextoThread *c, const char *membro, int indice) {
    if (EhPastaNoArquivo(membro)) return nullptr;  // the extraction writes no folders
    char base[TAM_CAMINHO_SISTEMA];
    if (indice < 0 || indice >= MaxNomesTestados || NomeExtracaoSeguro(membro, base, sizeof base) != 0) {
        DescartarExtracaoPreparada(c);
        return nullptr;
    }
    TemporarioExtracao *t = &c->TemporariosExtracao[indice];
    LargarTemporario(t);
    // Exclusive names of their own in the folder, held meanwhile, so that
    // what a killed call left there is removed by the next one.
    const char *pasta = c->OpcoesUnzip->lpszExtractDir;
    if (c->ReservaExtracao < 0) c->ReservaExtracao = ReservarPastaTemporarios(pasta, PrefixoExtracao);
    char raiz[TAM_CAMINHO_SISTEMA], temporario[TAM_CAMINHO_SISTEMA];
    snprintf(raiz, sizeof raiz, "%.*s\\%s", TAM_CAMINHO_SISTEMA - 16, pasta, PrefixoExtracao);
    int d = CriarTemporarioExclusivo(raiz, ".temp", temporario, sizeof temporario);
    FILE *saida = d >= 0 ? AbrirStreamDescritor(d, "wb") : nullptr;
    if (!saida) {
        int erro = errno;
        if (d >= 0) {
            FecharDescritor(d);
            RemoverArquivo(temporario);
        }
        DesistirDaPreparacao(c, erro);
        return nullptr;
    }
    t->nome = strdup(temporario);
    if (!t->nome) {
        FecharStream(saida);
        RemoverArquivo(temporario);
        DescartarExtracaoPreparada(c);
        return nullptr;
    }
    t->contexto = c;
    t->saida = saida;
    return t;
}

void GravarTemporarioExtracao(TemporarioExtracao *t, const char *bytes, size_t n) {
    if (t->saida && GravarStream(t->saida, bytes, n) != n) DesistirDaPreparacao(t->contexto, errno);
}

void FecharTemporarioExtracao(TemporarioExtracao *t) {
    if (!t->saida) return;
    int falhou = FecharStream(t->saida) != 0;
    int erro = errno;
    t->saida = nullptr;
    if (falhou) DesistirDaPreparacao(t->contexto, erro);
}

// A temporary that could not be made or written gives the preparation up.
// When the folder's file system ran out of room, an extraction pass would
// fill it member by member up to the one that no longer fits: the call
// fails instead, with the folder as it was.
static void DesistirDaPreparacao(ContextoThread *c, int erro) {
    if (erro == ENOSPC || erro == EDQUOT) c->ExtracaoSemEspaco = 1;
    DescartarExtracaoPreparada(c);
}

int MoverExtracaoPreparada(ContextoThread *c) {
    char alvo[2 * TAM_CAMINHO_SISTEMA + 2];
    // Every member's name is checked before the first one is given, so a
    // refused name leaves the folder as it was rather than half extracted.
    for (int i = 0; i < c->QuantidadeNomesTestados && i < MaxNomesTestados; i++) {
        if (!c->TemporariosExtracao[i].nome) continue;
        if (DestinoExtracao(c, i, alvo, sizeof alvo) != 0 ||
            DestinoPermitido(alvo, NovoSubstituir) != 0) {
            DescartarExtracaoPreparada(c);
            return PK_DISK;
        }
    }
    int resultado = 0;
    for (int i = 0; i < c->QuantidadeNomesTestados && i < MaxNomesTestados; i++) {
        char *temporario = c->TemporariosExtracao[i].nome;
        if (!temporario) continue;
        // A regular file of the member's name is replaced; a link, a FIFO,
        // a device or a folder there is refused and left as it is.
        if (DestinoExtracao(c, i, alvo, sizeof alvo) != 0 ||
            NomearArquivoPronto(temporario, alvo, NovoSubstituir) != 0) {
            RemoverArquivo(temporario);
            resultado = PK_DISK;
        }
        free(temporario);
        c->TemporariosExtracao[i].nome = nullptr;
    }
    c->ExtracaoPreparada = 0;
    LiberarPastaTemporarios(c->ReservaExtracao);
    c->ReservaExtracao = -1;
    return resultado;
}

void DescartarExtracaoPreparada(ContextoThread *c) {
    for (int i = 0; i < MaxNomesTestados; i++) LargarTemporario(&c->TemporariosExtracao[i]);
    c->ExtracaoPreparada = 0;
    LiberarPastaTemporarios(c->ReservaExtracao);
    c->ReservaExtracao = -1;
}

int LerMembroPreparado(const ContextoThread *c, const char *nome, DestinoMembro destino,
                       void *contexto) {
    if (!c->ExtracaoPreparada) return -1;
    int i = MembroTestadoUnico(c, nome);
    if (i < 0 || !c->TemporariosExtracao[i].nome) return -1;
    FILE *entrada = AbrirStreamLeitura(c->TemporariosExtracao[i].nome);
    if (!entrada) return -1;
    char *bloco = (char *)malloc(TamBlocoPreparado);
    if (!bloco) {
        FecharStream(entrada);
        return -1;
    }
    size_t n;
    while ((n = LerStream(entrada, bloco, TamBlocoPreparado)) > 0) destino(contexto, bloco, n);
    int falhou = ErroStream(entrada);
    free(bloco);
    FecharStream(entrada);
    return falhou ? -2 : 0;
}

static int EhPastaNoArquivo(const char *nome) { return TerminaEmSeparador(nome, "/\\"); }

// A temporary closed and removed, when there is one.
static void LargarTemporario(TemporarioExtracao *t) {
    if (t->saida) FecharStream(t->saida);
    t->saida = nullptr;
    if (t->nome) {
        RemoverArquivo(t->nome);
        free(t->nome);
    }
    t->nome = nullptr;
}

int MembroTestadoUnico(const ContextoThread *c, const char *nome) {
    int achado = -1;
    for (int i = 0; i < c->QuantidadeNomesTestados && i < MaxNomesTestados; i++) {
        if (!NomeSelecionado(c->NomesTestados[i], nome)) continue;
        if (achado >= 0) return -1;
        achado = i;
    }
    return achado;
}

// The path in the extraction folder that the i-th tested member takes: 0, or
// -1 when its name is not one that may be written there.
static int DestinoExtracao(const ContextoThread *c, int i, char *alvo, size_t tamanho) {
    char base[TAM_CAMINHO_SISTEMA];
    if (NomeExtracaoSeguro(c->NomesTestados[i], base, sizeof base) != 0) return -1;
    snprintf(alvo, tamanho, "%s\\%s", c->OpcoesUnzip->lpszExtractDir, base);
    return 0;
}
