// The memory log: lines kept in chains of 512-byte blocks taken from one
// pool of 10,240 blocks. When the pool is used up the oldest messages give
// their blocks to the new line.
#include "log/log_state.h"
#include "log/log_texts.h"

#include "platform/console.h"
#include "platform/descriptor_files.h"
#include "platform/text_files.h"

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

// Keeps log lines in memory and later writes them to the file, oldest first. GuardarMensagemLog
// splits a line over blocks linked by proximoBloco and queues just the first one in the message
// list through proximoElemento; ReproduzirMemoriaLog joins them again and returns the blocks to
// the free list. All of it works on ControleLog, so the caller must hold the log mutex.
static BlocoLog *TirarPrimeiro(ListaBlocos *lista);
static void AcrescentarElemento(ListaBlocos *lista, BlocoLog *bloco);
static void DevolverBlocos(BlocoLog *primeiro);

// Tries the list itself, then the blocks of the oldest message, then the pool, which is allocated
// on first need. Null means that nothing is left to take.
BlocoLog *ObterBlocoLog(ListaBlocos *lista) {
    if (lista->primeiro) return TirarPrimeiro(lista);
    // An empty message list is simply at its end; going on would queue unused pool blocks as
    // messages.
    if (lista == &ControleLog.mensagens) return nullptr;
    if (ControleLog.mensagens.primeiro) {
        DevolverBlocos(TirarPrimeiro(&ControleLog.mensagens));
        return TirarPrimeiro(lista);
    }
    // The one pool: a line longer than the whole pool finds no more blocks.
    if (ControleLog.reserva) return nullptr;
    BlocoLog *reserva = (BlocoLog *)calloc(BLOCOS_POR_RESERVA, sizeof(BlocoLog));
    if (!reserva) return nullptr;
    ControleLog.reserva = reserva;
    for (int i = 0; i < BLOCOS_POR_RESERVA; i++) AcrescentarElemento(lista, &reserva[i]);
    return TirarPrimeiro(lista);
}

void GuardarMensagemLog(const char *texto, int tamanho) {
    BlocoLog *primeiro = nullptr, *ultimo = nullptr;
    for (int feito = 0; feito < tamanho;) {
        BlocoLog *bloco = ObterBlocoLog(&ControleLog.livres);
        if (!bloco) {
            // The unfinished chain was never queued, so its blocks must go back here or they would
            // be lost to the pool.
            if (primeiro) DevolverBlocos(primeiro);
            return;
        }
        // A line of 1300 bytes takes three blocks, holding 512, 512 and 276.
        int n = tamanho - feito < TAM_DADOS_BLOCO ? tamanho - feito : TAM_DADOS_BLOCO;
        memcpy(bloco->dados, texto + feito, (size_t)n);
        bloco->usados = n;
        bloco->proximoBloco = nullptr;
        if (ultimo)
            ultimo->proximoBloco = bloco;
        else
            primeiro = bloco;
        ultimo = bloco;
        feito += n;
    }
    if (!primeiro) return;
    primeiro->tamanhoMensagem = tamanho;
    // Queued only when complete, so recycling the oldest message cannot take blocks from the line
    // being stored.
    AcrescentarElemento(&ControleLog.mensagens, primeiro);
}

int ReproduzirMemoriaLog(void) {
    if (EstadoDescritor(ControleLog.descritor, nullptr, nullptr, nullptr, nullptr) != 0) {
        char texto[256];
        EscreverErroPadrao(ERRO_FSTAT_LOG, ControleLog.programa, ControleLog.nomeBase,
                           TextoErroRuntime(errno, texto, sizeof texto));
        return -1;
    }
    int descritor = ControleLog.descritor;
    char marca[TAM_BANNER];
    int n = snprintf(marca, sizeof marca, INICIO_MEMORIA, ControleLog.mensagens.quantidade);
    EscreverArquivoTexto(descritor, marca, n);
    char *buffer = nullptr;
    while (ControleLog.mensagens.primeiro) {
        BlocoLog *mensagem = ObterBlocoLog(&ControleLog.mensagens);
        int tamanho = mensagem->tamanhoMensagem;
        // One buffer grows as needed for all messages. If that fails, the old buffer is still
        // valid and freed below, this message is dropped, and the later ones stay queued.
        char *maior = (char *)realloc(buffer, (size_t)tamanho);
        if (!maior) {
            DevolverBlocos(mensagem);
            break;
        }
        buffer = maior;
        int feito = 0;
        // The length test keeps the copy inside the buffer, which was sized from the first block's
        // tamanhoMensagem.
        for (BlocoLog *b = mensagem; b && feito + b->usados <= tamanho; b = b->proximoBloco) {
            memcpy(buffer + feito, b->dados, (size_t)b->usados);
            feito += b->usados;
        }
        DevolverBlocos(mensagem);
        EscreverArquivoTexto(descritor, buffer, feito);
    }
    free(buffer);
    EscreverArquivoTexto(descritor, FIM_MEMORIA, (int)sizeof FIM_MEMORIA - 1);
    return 0;
}

static BlocoLog *TirarPrimeiro(ListaBlocos *lista) {
    BlocoLog *bloco = lista->primeiro;
    if (!bloco) return nullptr;
    lista->primeiro = bloco->proximoElemento;
    // Without this, the next append would link behind a block that has left the list, and primeiro
    // would stay null.
    if (!lista->primeiro) lista->ultimo = nullptr;
    lista->quantidade--;
    bloco->proximoElemento = nullptr;
    return bloco;
}

static void AcrescentarElemento(ListaBlocos *lista, BlocoLog *bloco) {
    bloco->proximoElemento = nullptr;
    if (lista->ultimo)
        lista->ultimo->proximoElemento = bloco;
    else
        lista->primeiro = bloco;
    lista->ultimo = bloco;
    lista->quantidade++;
}

// Every block of a message back to the tail of the free list.
static void DevolverBlocos(BlocoLog *primeiro) {
    while (primeiro) {
        // Read before the link is cleared, or the rest of the chain would be lost.
        BlocoLog *proximo = primeiro->proximoBloco;
        primeiro->proximoBloco = nullptr;
        AcrescentarElemento(&ControleLog.livres, primeiro);
        primeiro = proximo;
    }
}
