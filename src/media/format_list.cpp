// The input-list text: entries separated by ';', their parameters by ','.
// Writers and the reader share the reading; they differ in where ';' ends
// an entry.
#include <string.h>

#include "common/text.h"
#include "media/format.h"

static void LimparEntrada(EntradaLista *entrada);

int PercorrerListaArquivos(const char *lista, RegrasLista regras, int32_t *contagem,
                           TratarEntradaLista tratar, void *dados, char *msg, int tamMsg) {
    EntradaLista entrada;
    LimparEntrada(&entrada);
    int parametro = 0;        // index of the parameter being read (5: past the last)
    int comprimento = 0;      // characters kept in it
    bool aposVirgula = false;
    bool terminou = false;
    for (const char *p = lista ? lista : ""; !terminou; p++) {
        char c = *p;
        bool fimEntrada = false;
        if (c == '\0') {
            terminou = true;
            // An entry whose text ends with ',' is dropped.
            if (aposVirgula) break;
            fimEntrada = true;
        } else if (c == ',') {
            if (parametro < MaxParametrosEntrada) parametro++;
            comprimento = 0;
            aposVirgula = true;
            continue;
        } else if (c == ';' && (regras == RegrasEscritor || parametro > 0 || comprimento == 0)) {
            // A ';' with nothing before it in its entry ends an empty entry,
            // which both rules skip.
            fimEntrada = true;
        }
        if (fimEntrada) {
            entrada.Quantidade = parametro < MaxParametrosEntrada ? parametro + 1
                                                                   : MaxParametrosEntrada;
            if (entrada.Parametros[0][0] != '\0') {
                int resultado = tratar(&entrada, dados);
                if (resultado != 0) return resultado;
            }
            LimparEntrada(&entrada);
            parametro = 0;
            comprimento = 0;
            aposVirgula = false;
            continue;
        }
        aposVirgula = false;
        if (*contagem >= VORMELIO_MAX_ARQUIVOS) {
            FormatarMensagem(msg, tamMsg, MsgListaExcessoArquivos, VORMELIO_MAX_ARQUIVOS);
            return FalhaListaExcessoArquivos;
        }
        if (parametro >= MaxParametrosEntrada) {
            FormatarMensagem(msg, tamMsg, MsgListaExcessoParametros, MaxParametrosEntrada);
            return FalhaListaExcessoParametros;
        }
        if (comprimento < TamParametroEntrada - 1) {
            entrada.Parametros[parametro][comprimento++] = c;
            entrada.Parametros[parametro][comprimento] = '\0';
        }
    }
    return 0;
}

char *NomeBaseLeitor(const char *caminho, char *saida, int tamanho) {
    if (!saida || tamanho < 1) return saida;
    saida[0] = '\0';
    if (!caminho) return saida;
    const char *nome = NomeBaseCaminho(caminho);
    size_t n = strlen(nome);
    if (n > (size_t)tamanho - 1) n = (size_t)tamanho - 1;
    memcpy(saida, nome, n);
    saida[n] = '\0';
    return saida;
}

static void LimparEntrada(EntradaLista *entrada) {
    for (int i = 0; i < MaxParametrosEntrada; i++) entrada->Parametros[i][0] = '\0';
    entrada->Quantidade = 0;
}
