// Reading, the extraction prepared by the test pass: every member the pass
// unpacks is written as it comes into a temporary of its own in the
// extraction folder, so the members are decrypted and inflated once. The
// extraction renames the temporaries into place after the list match and
// the verification; on every other road the release removes them, so a
// failed call extracts nothing. When a temporary cannot be made or written,
// the preparation is given up and the extraction runs its own pass.
#include <stdlib.h>
#include <string.h>

#include "media/read_context.h"
#include "platform/descriptor_files.h"
#include "platform/paths.h"

enum { TamBlocoPreparado = 64 * 1024 };

static int EhPastaNoArquivo(const char *nome);

int DevePrepararExtracao(const ArgumentosLeitura *a) {
    if (!a->DiretorioExtracao || !a->DiretorioExtracao[0]) return 0;
    // A member handed out in memory ends the call without an extraction.
    if (a->NomeArquivoNaMidia && a->NomeArquivoNaMidia[0] &&
        (!a->NomeArquivoDestino || !a->NomeArquivoDestino[0]))
        return 0;
    int pasta = 0;
    return EstadoArquivo64(a->DiretorioExtracao, nullptr, &pasta) == 0 && pasta;
}

void AbrirTemporarioExtracao(ContextoThread *c, const char *membro, int indice) {
    c->SaidaTestado = nullptr;
    if (EhPastaNoArquivo(membro)) return;  // the extraction writes no folders
    char base[TAM_CAMINHO_SISTEMA];
    if (indice >= MaxNomesTestados || NomeExtracaoSeguro(membro, base, sizeof base) != 0) {
        DescartarExtracaoPreparada(c);
        return;
    }
    char temporario[TAM_CAMINHO_SISTEMA];
    FILE *saida = CriarTemporarioAoLado(c->OpcoesUnzip->lpszExtractDir, nullptr, temporario,
                                        sizeof temporario);
    if (!saida) {
        DescartarExtracaoPreparada(c);
        return;
    }
    c->TemporariosExtracao[indice] = strdup(temporario);
    if (!c->TemporariosExtracao[indice]) {
        fclose(saida);
        RemoverArquivo(temporario);
        DescartarExtracaoPreparada(c);
        return;
    }
    c->SaidaTestado = saida;
}

void GravarTemporarioExtracao(ContextoThread *c, const char *bytes, size_t n) {
    if (fwrite(bytes, 1, n, c->SaidaTestado) != n) DescartarExtracaoPreparada(c);
}

void FecharTemporarioExtracao(ContextoThread *c) {
    if (!c->SaidaTestado) return;
    int falhou = fclose(c->SaidaTestado) != 0;
    c->SaidaTestado = nullptr;
    if (falhou) DescartarExtracaoPreparada(c);
}

int MoverExtracaoPreparada(ContextoThread *c) {
    const char *pasta = c->OpcoesUnzip->lpszExtractDir;
    char base[TAM_CAMINHO_SISTEMA], alvo[2 * TAM_CAMINHO_SISTEMA + 2];
    int resultado = 0;
    for (int i = 0; i < c->QuantidadeNomesTestados && i < MaxNomesTestados; i++) {
        char *temporario = c->TemporariosExtracao[i];
        if (!temporario) continue;
        int falhou = NomeExtracaoSeguro(c->NomesTestados[i], base, sizeof base) != 0;
        if (!falhou) {
            snprintf(alvo, sizeof alvo, "%s\\%s", pasta, base);
            falhou = SubstituirArquivo(temporario, alvo) != 0;
        }
        if (falhou) {
            RemoverArquivo(temporario);
            resultado = PK_DISK;
        }
        free(temporario);
        c->TemporariosExtracao[i] = nullptr;
    }
    c->ExtracaoPreparada = 0;
    return resultado;
}

void DescartarExtracaoPreparada(ContextoThread *c) {
    if (c->SaidaTestado) {
        fclose(c->SaidaTestado);
        c->SaidaTestado = nullptr;
    }
    for (int i = 0; i < MaxNomesTestados; i++) {
        if (!c->TemporariosExtracao[i]) continue;
        RemoverArquivo(c->TemporariosExtracao[i]);
        free(c->TemporariosExtracao[i]);
        c->TemporariosExtracao[i] = nullptr;
    }
    c->ExtracaoPreparada = 0;
}

int LerMembroPreparado(const ContextoThread *c, const char *nome, DestinoMembro destino,
                       void *contexto) {
    if (!c->ExtracaoPreparada) return -1;
    int i = MembroTestadoUnico(c, nome);
    if (i < 0 || !c->TemporariosExtracao[i]) return -1;
    FILE *entrada = AbrirStream(c->TemporariosExtracao[i], "rb");
    if (!entrada) return -1;
    char *bloco = (char *)malloc(TamBlocoPreparado);
    if (!bloco) {
        fclose(entrada);
        return -1;
    }
    size_t n;
    while ((n = fread(bloco, 1, TamBlocoPreparado, entrada)) > 0) destino(contexto, bloco, n);
    int falhou = ferror(entrada);
    free(bloco);
    fclose(entrada);
    return falhou ? -2 : 0;
}

static int EhPastaNoArquivo(const char *nome) {
    size_t n = strlen(nome);
    return n > 0 && (nome[n - 1] == '/' || nome[n - 1] == '\\');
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
