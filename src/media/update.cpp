// AtualizarMidiaZuvEx: adds input files to an existing media. The media is
// locked against other updates for the whole call, and only read until the
// complete, tested new media takes its place in one exchange of names, while
// the name still holds the file that was checked; every failure before
// leaves it as it was and removes what the call made.
#include "media/update.h"

#include "common/text.h"
#include "log/log.h"
#include "media/media_lock.h"
#include "media/update_resources.h"
#include "media/update_texts.h"
#include "platform/descriptor_files.h"
#include "platform/file_create.h"
#include "platform/paths.h"

#include <errno.h>
#include <stdio.h>
#include <string.h>

static void DesfazerAtualizacao(ContextoAtualizacao *c);

VORMELIO_API VormelioLong AtualizarMidiaZuvEx(char *ListaArquivos, char *NomeArquivo,
    char *ArquivoComprovante, char *TipoClasse, char *TipoDocumento,
    char *DescricaoDocumento, char *ChaveSeguranca, char *OpcoesFuncionamento,
    char *VersaoMaior, char *VersaoMenor, char *VersaoRevisao, char *UFDestino,
    char *InfoAdicionais, char *Senha, char *msg, int tamMsg) {
    SERIALIZAR_MIDIA();
    if (msg && tamMsg > 0) msg[0] = '\0';
    ContextoAtualizacao contexto;
    ContextoAtualizacao *c = &contexto;
    memset(c, 0, sizeof *c);
    // A class or type not given compares as empty with the media's fields.
    static_cast<ArgumentosMidia &>(*c) = {ListaArquivos, NomeArquivo, ArquivoComprovante,
                                          TipoClasse ? TipoClasse : (char *)"",
                                          TipoDocumento ? TipoDocumento : (char *)"",
                                          DescricaoDocumento, ChaveSeguranca, OpcoesFuncionamento,
                                          VersaoMaior, VersaoMenor, VersaoRevisao, UFDestino,
                                          InfoAdicionais, Senha, msg, tamMsg};
    c->ReservaPastaTemporarios = -1;

    // The media is locked before it is checked: what the check passes is
    // what this call updates, and no other update runs on it meanwhile.
    if (TravarMidiaAtualizacao(c) != 0) {
        LiberarRecursosAtualizacao();
        return 1;
    }
    if (DescompactaMidiaZuvEx(NomeArquivo, nullptr, TipoClasse, TipoDocumento, ChaveSeguranca, Senha,
                              0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                              nullptr, nullptr, nullptr, NivelLog, msg, tamMsg) != 0) {
        // The reading path only logs a slot or context it could not make:
        // the update's caller still gets a message.
        if (msg && tamMsg > 0 && msg[0] == '\0')
            FormatarMensagem(msg, tamMsg, MsgAtuFaltouMemoria, NomeArquivo ? NomeArquivo : "");
        LiberarMidiaAtualizacao(c);
        LiberarRecursosAtualizacao();
        return 1;
    }

    int falhou = LerArgumentosAtualizacao(c) || LerMidiaAntiga(c) ||
                 PreencherCabecalhoAtualizacao(c) || EstenderArquivoZip(c) ||
                 CompletarCabecalhoAtualizacao(c) || GravarMidiaAtualizada(c) ||
                 SubstituirMidiaAntiga(c);
    if (falhou) DesfazerAtualizacao(c);
    LiberarPastaTemporarios(c->ReservaPastaTemporarios);
    LiberarRecursosAtualizacao();
    LiberarMidiaAtualizacao(c);
    return falhou ? 1 : 0;
}

// Releases the Zip library's records and removes the files the call made.
// The old media was never written.
static void DesfazerAtualizacao(ContextoAtualizacao *c) {
    LiberarRecursosAtualizacao();
    if (c->FuncoesZipAlocadas) {
        LiberarFuncoesZip();
        c->FuncoesZipAlocadas = 0;
    }
    if (c->TemporarioCriado) {
        RemoverArquivoAtualizacao(c->ArquivoTemporario);
        c->TemporarioCriado = 0;
    }
    if (c->MidiaTemporariaCriada) {
        RemoverArquivoAtualizacao(c->MidiaTemporaria);
        c->MidiaTemporariaCriada = 0;
    }
}

int RemoverArquivoAtualizacao(const char *nome) {
    if (RemoverArquivo(nome) != 0 && errno != ENOENT) return -1;
    return 0;
}

void PastaDoArquivo(const char *nome, char *pasta, int tamanho) {
    const char *texto = nome ? nome : "";
    const char *barra = UltimoSeparador(texto, "\\/");
    size_t comprimento;
    if (barra) {
        comprimento = (size_t)(barra - texto);
        if (comprimento == 0) comprimento = 1;  // the root folder
    } else {
        const char *doisPontos = UltimoSeparador(texto, ":");
        if (!doisPontos) {
            snprintf(pasta, (size_t)tamanho, ".");
            return;
        }
        comprimento = (size_t)(doisPontos - texto) + 1;
    }
    snprintf(pasta, (size_t)tamanho, "%.*s", (int)comprimento, texto);
}
