// Reading, the match of the archive with the input lists: the parameter
// area is unscrambled for the caller, the first line of every 14-line record
// is read as an input list, and every member the test pass announced must
// be named by the lists, and every file they name must be in the archive.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "common/scrambler.h"
#include "common/text.h"
#include "media/format.h"
#include "media/read_context.h"
#include "media/read_texts.h"

struct ContagemListas {
    ContextoThread *contexto;
    int32_t esperados;   // entries, and signature files of entries found
    int32_t achados;     // names found among the tested members
};

static int TratarEntrada(const EntradaLista *entrada, void *dados);
static int AcharTestado(const ContextoThread *c, const char *nome);

int ConferirListasMidia(ContextoThread *c, const ArgumentosLeitura *a) {
    int32_t l1 = c->TamanhoParametrosLido;
    char *area = c->AreaParametrosLida;
    Decripto(area, area, l1);

    ContagemListas contagem = {c, 0, 0};
    c->QuantidadeEntradas = 0;
    int32_t posicao = 0;
    const char *inicio;
    int32_t comprimento;
    for (int linha = 0;; linha++) {
        int r = ProximaLinhaParametros(area, l1, &posicao, &inicio, &comprimento);
        if (r == 0) break;
        if (r < 0) return FalhaLeitura(a, "E#C2231", 0, "%s", MsgC2231);
        if (linha % LinhasRegistroParametros != 0) continue;
        char *lista = (char *)malloc((size_t)comprimento + 1);
        if (!lista) return FalhaLeitura(a, "E#C2275", 1, MsgC2275, a->NomeArquivo);
        memcpy(lista, inicio, (size_t)comprimento);
        lista[comprimento] = '\0';
        r = PercorrerListaArquivos(lista, RegrasLeitor, &contagem.esperados, TratarEntrada,
                                   &contagem, nullptr, 0);
        free(lista);
        if (r == FalhaListaExcessoArquivos)
            return FalhaLeitura(a, "E#C2242", 0, MsgC2242, VORMELIO_MAX_ARQUIVOS);
        if (r == FalhaListaExcessoParametros)
            return FalhaLeitura(a, "E#C2243", 0, MsgC2243, MaxParametrosEntrada);
    }

    if (c->QuantidadeNomesTestados != contagem.esperados || contagem.achados != contagem.esperados)
        return FalhaLeitura(a, "E#C2233", 0, MsgC2233, a->NomeArquivo, (int)contagem.esperados,
                            (int)c->QuantidadeNomesTestados, (int)contagem.achados);
    return 0;
}

// One entry: its file, and its signature file when it names a certificate,
// looked up among the tested members; a file found takes the next record.
static int TratarEntrada(const EntradaLista *entrada, void *dados) {
    ContagemListas *contagem = (ContagemListas *)dados;
    ContextoThread *c = contagem->contexto;
    char base[TamParametroEntrada];
    NomeBaseLeitor(entrada->Parametros[0], base, sizeof base);

    // An empty base name (a path ending in a separator) names no member.
    if (!base[0] || AcharTestado(c, base) < 0 || c->QuantidadeEntradas >= VORMELIO_MAX_ARQUIVOS) {
        contagem->esperados++;
        return 0;
    }
    ArquivosEntrada *r = &c->Entradas[c->QuantidadeEntradas];
    CopiarTextoCortado(r->Arquivo.Caminho, sizeof r->Arquivo.Caminho, base);
    contagem->achados++;
    if (entrada->Quantidade >= 4 && entrada->Parametros[3][0]) {
        char assinatura[TamParametroEntrada + 8];
        snprintf(assinatura, sizeof assinatura, "%s.%s", base, "p7b");
        if (AcharTestado(c, assinatura) >= 0) {
            CopiarTextoCortado(r->Assinatura.Caminho, sizeof r->Assinatura.Caminho, assinatura);
            contagem->achados++;
        }
        contagem->esperados++;
    }
    if (entrada->Quantidade >= 5 && entrada->Parametros[4][0])
        CopiarTextoCortado(r->Arquivo.MD5Esperado, sizeof r->Arquivo.MD5Esperado, entrada->Parametros[4]);
    c->QuantidadeEntradas++;
    contagem->esperados++;
    return 0;
}

// The first tested member whose stored name, or base name, is the name
// (exactly, letter case included), or -1.
static int AcharTestado(const ContextoThread *c, const char *nome) {
    for (int i = 0; i < c->QuantidadeNomesTestados && i < MaxNomesTestados; i++)
        if (c->NomesTestados[i] && NomeSelecionado(c->NomesTestados[i], nome)) return i;
    return -1;
}
