// The update's input list and argument checks.
#include "media/update.h"

#include "common/text.h"
#include "media/update_resources.h"
#include "media/update_texts.h"
#include "platform/file_status.h"

#include <stdlib.h>
#include <string.h>

static char *ProximoToken(char **cursor, const char *delimitadores);
static int LerListaAtualizacao(ContextoAtualizacao *c);

int LerArgumentosAtualizacao(ContextoAtualizacao *c) {
    memset(EntradasAtualizacao, 0, sizeof EntradasAtualizacao);
    c->QuantidadeEntradas = 0;

    if (!TextoPresente(c->ListaArquivos)) {
        FormatarMensagem(c->msg, c->tamMsg, "%s", MsgAtuFaltouLista);
        return 1;
    }
    if (LerListaAtualizacao(c) != 0) return 1;

    c->CaminhoComprovante[0] = '\0';
    if (TextoPresente(c->ArquivoComprovante)) {
        CopiarTextoCortado(c->CaminhoComprovante, sizeof c->CaminhoComprovante, c->ArquivoComprovante);
        if (EstadoArquivo(c->CaminhoComprovante, nullptr, nullptr, nullptr) != 0) {
            FormatarMensagem(c->msg, c->tamMsg, MsgAtuNaoExisteArquivo, c->CaminhoComprovante);
            return 1;
        }
    }

    const char *classe = c->TipoClasse ? c->TipoClasse : "";
    c->Descricao = (c->DescricaoDocumento && c->DescricaoDocumento[0]) ? c->DescricaoDocumento : "";
    if (!TextoPresente(c->DescricaoDocumento) && strncmp(classe, "CL_ESPECIAL", 11) == 0) {
        FormatarMensagem(c->msg, c->tamMsg, "%s", MsgAtuFaltouDescricao);
        return 1;
    }
    if (!TextoPresente(c->ChaveSeguranca)) {
        FormatarMensagem(c->msg, c->tamMsg, "%s", MsgAtuFaltouChave);
        return 1;
    }
    if (!TextoPresente(c->OpcoesFuncionamento)) {
        FormatarMensagem(c->msg, c->tamMsg, "%s", MsgAtuFaltouOpcoes);
        return 1;
    }
    // Only the types whose media a reader opens with the media password are
    // taken: '2' and '3' stay the generation's.
    c->TipoAutenticacao = c->OpcoesFuncionamento[0];
    if (c->TipoAutenticacao != '0' && c->TipoAutenticacao != '1') {
        FormatarMensagem(c->msg, c->tamMsg, "%s", MsgAtuAutenticacaoInvalida);
        return 1;
    }
    c->IndicacaoCarimbo = ' ';
    if (c->OpcoesFuncionamento[1] != '\0') {
        if (c->OpcoesFuncionamento[1] == '1') {
            c->IndicacaoCarimbo = '1';
        } else if (c->OpcoesFuncionamento[1] != '0') {
            FormatarMensagem(c->msg, c->tamMsg, "%s", MsgAtuCarimboInvalido);
            return 1;
        }
    }

    char *versoes[3] = {c->VersaoMaior, c->VersaoMenor, c->VersaoRevisao};
    for (int i = 0; i < 3; i++) c->Versoes[i] = (versoes[i] && versoes[i][0]) ? versoes[i] : "";

    c->UF = TextoPresente(c->UFDestino) ? c->UFDestino : "";
    if (!TextoPresente(c->UFDestino) && strncmp(classe, "CL_PADRAO", 9) != 0) {
        FormatarMensagem(c->msg, c->tamMsg, "%s", MsgAtuFaltouUF);
        return 1;
    }
    c->Info = TextoPresente(c->InfoAdicionais) ? c->InfoAdicionais : "";
    return 0;
}

// Entries "path,extension,number" separated by ';'. The path ends at its
// first ',', the extension at the next ',' and the number at the next ';', so
// further parameters of an entry fall into its number and are ignored.
static int LerListaAtualizacao(ContextoAtualizacao *c) {
    size_t tamanho = strlen(c->ListaArquivos) + 1;
    LiberarBufferAtualizacao(&RecursosAtualizacao.Trabalho);
    RecursosAtualizacao.Trabalho = (unsigned char *)malloc(tamanho);
    if (!RecursosAtualizacao.Trabalho) {
        FormatarMensagem(c->msg, c->tamMsg, MsgAtuFaltouMemoria, c->NomeArquivo ? c->NomeArquivo : "");
        return 1;
    }
    memcpy(RecursosAtualizacao.Trabalho, c->ListaArquivos, tamanho);
    char *cursor = (char *)RecursosAtualizacao.Trabalho;

    int falhou = 0;
    for (;;) {
        char *caminho = ProximoToken(&cursor, ",");
        if (!caminho) break;
        if (c->QuantidadeEntradas == VORMELIO_MAX_ARQUIVOS) {
            FormatarMensagem(c->msg, c->tamMsg, MsgAtuExcessoArquivos, VORMELIO_MAX_ARQUIVOS);
            falhou = 1;
            break;
        }
        DadosArquivo *arquivo = &EntradasAtualizacao[c->QuantidadeEntradas].Arquivo;
        CopiarTextoCortado(arquivo->Caminho, sizeof arquivo->Caminho, caminho);
        int64_t tamanhoArquivo = 0, modificacao = 0;
        if (EstadoArquivo(arquivo->Caminho, &tamanhoArquivo, &modificacao, nullptr) != 0) {
            FormatarMensagem(c->msg, c->tamMsg, MsgAtuNaoExisteArquivo, arquivo->Caminho);
            falhou = 1;
            break;
        }
        char *extensao = ProximoToken(&cursor, ",");
        if (!extensao) {
            FormatarMensagem(c->msg, c->tamMsg, MsgAtuFaltouExtensao, arquivo->Caminho);
            falhou = 1;
            break;
        }
        CopiarTextoCortado(arquivo->ExtensaoDestino, sizeof arquivo->ExtensaoDestino, extensao);
        char *numero = ProximoToken(&cursor, ";");
        arquivo->Numero = numero ? atoi(numero) : 0;
        arquivo->Tamanho = tamanhoArquivo;
        arquivo->DataModificacao = modificacao;
        c->QuantidadeEntradas++;
    }
    LiberarBufferAtualizacao(&RecursosAtualizacao.Trabalho);
    if (falhou) return 1;
    // A list of delimiters alone names no file: refused here rather than by
    // the self-test after the whole archive was rewritten.
    if (c->QuantidadeEntradas == 0) {
        FormatarMensagem(c->msg, c->tamMsg, "%s", MsgAtuSemEntradas);
        return 1;
    }
    return 0;
}

// A token starts after any run of delimiters and ends at the next delimiter,
// which is consumed, or at the end of the text; none when only delimiters remain.
static char *ProximoToken(char **cursor, const char *delimitadores) {
    char *p = *cursor;
    if (!p) return nullptr;
    p += strspn(p, delimitadores);
    if (*p == '\0') {
        *cursor = p;
        return nullptr;
    }
    char *fim = p + strcspn(p, delimitadores);
    if (*fim != '\0') {
        *fim = '\0';
        *cursor = fim + 1;
    } else {
        *cursor = fim;
    }
    return p;
}

// Null, empty and blank-only texts count as absent.

