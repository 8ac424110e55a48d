// AtualizarMidiaZUV: the one-file form of the update, for media of the class
// "CL_ESPECIAL" without a password.
#include <Vormelio.h>

#include "common/text.h"
#include "media/media_lock.h"
#include "media/update_resources.h"
#include "media/update_texts.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

// Turns a single source file and its extension into the list text that AtualizarMidiaZuvEx takes,
// then passes the other arguments on with a fixed class. The list lives in a process-wide pointer,
// so SERIALIZAR_MIDIA has to come before the old one is freed. A null source or extension becomes
// an empty part of the entry and is left for the called function to judge.
VORMELIO_API VormelioLong AtualizarMidiaZUV(char *ArquivoOrigem, char *ExtensaoDestino,
    char *NomeArquivo, char *ArquivoComprovante, char *TipoDocumento,
    char *DescricaoDocumento, char *ChaveSeguranca, char *OpcoesFuncionamento,
    char *VersaoMaior, char *VersaoMenor, char *VersaoRevisao, char *UFDestino,
    char *InfoAdicionais, char *msg, int tamMsg) {
    SERIALIZAR_MIDIA();
    // The list of one entry, number 0, stays allocated until the next call.
    const char *origem = ArquivoOrigem ? ArquivoOrigem : "";
    const char *extensao = ExtensaoDestino ? ExtensaoDestino : "";
    free(ListaAtualizacao);
    // Two commas, the 0 and the terminator need 4 of the 10 extra bytes: "a.txt" with "txt" gets
    // 18 and uses 12.
    size_t tamanho = strlen(origem) + strlen(extensao) + 10;
    ListaAtualizacao = (char *)malloc(tamanho);
    if (!ListaAtualizacao) {
        FormatarMensagem(msg, tamMsg, MsgAtuFaltouMemoria, NomeArquivo ? NomeArquivo : "");
        return 1;
    }
    snprintf(ListaAtualizacao, tamanho, "%s,%s,0", origem, extensao);

    // strspn skips leading blanks: "  " ends at the terminator and is refused, " SP" stops at the
    // S and passes.
    if (!UFDestino || UFDestino[strspn(UFDestino, " ")] == '\0') {
        FormatarMensagem(msg, tamMsg, "%s", MsgAtuFaltouUF);
        return 1;
    }
    // A local array, since the parameter is a char * and a string literal does not convert to one
    // in C++.
    char classe[] = "CL_ESPECIAL";
    char senha[] = "";
    return AtualizarMidiaZuvEx(ListaAtualizacao, NomeArquivo, ArquivoComprovante, classe,
                               TipoDocumento, DescricaoDocumento, ChaveSeguranca,
                               OpcoesFuncionamento, VersaoMaior, VersaoMenor, VersaoRevisao,
                               UFDestino, InfoAdicionais, senha, msg, tamMsg);
}
