// The new media written under its temporary name: free
// space, header and parameter area, receipt, archive.
#include "media/update.h"

#include "common/errno_texts.h"
#include "common/scrambler.h"
#include "common/text.h"
#include "media/update_resources.h"
#include "media/update_texts.h"
#include "platform/descriptor_files.h"
#include "platform/descriptor_write.h"
#include "platform/file_create.h"
#include "platform/file_replace.h"

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static int GravarBloco(ContextoAtualizacao *c, const void *origem, int32_t quantidade);
static int GravarComprovante(ContextoAtualizacao *c);
static int CopiarArquivoZip(ContextoAtualizacao *c);
static int CopiarParaSaida(ContextoAtualizacao *c, const char *nomeEntrada);

int GravarMidiaAtualizada(ContextoAtualizacao *c) {
    int64_t comprovante = c->CaminhoComprovante[0] ? c->TamanhoComprovanteNovo
                                                   : (int64_t)c->TamanhoComprovanteGuardado;
    int64_t necessario = c->TamanhoArquivoZip + 1919 + c->TamanhoParametros + comprovante;
    if (ConferirEspacoLivre(c->DestinoMidia, necessario, c->msg, c->tamMsg) != 0) return 1;

    // Beside the temporary archive, which lies on the media's file system.
    int n = snprintf(c->MidiaTemporaria, sizeof c->MidiaTemporaria, "%s2", c->ArquivoTemporario);
    if (n < 0 || (size_t)n >= sizeof c->MidiaTemporaria) {
        FormatarMensagem(c->msg, c->tamMsg, MsgAtuErroCriar, c->MidiaTemporaria, MensagensErrno(ENAMETOOLONG));
        return 1;
    }

    RecursosAtualizacao.DescritorSaida = CriarDescritorExclusivo(c->MidiaTemporaria);
    if (RecursosAtualizacao.DescritorSaida < 0) {
        FormatarMensagem(c->msg, c->tamMsg, MsgAtuErroCriar, c->MidiaTemporaria, MensagensErrno(errno));
        return 1;
    }
    c->MidiaTemporariaCriada = 1;
    // The media keeps its permissions, and its owner where the process may.
    CopiarDonoPermissoes(RecursosAtualizacao.DescritorSaida, c->DestinoMidia);

    // Header and parameter area in one write.
    size_t inicio = (size_t)TamCabecalhoMidia + (size_t)c->TamanhoParametros;
    RecursosAtualizacao.Trabalho = (unsigned char *)malloc(inicio);
    if (!RecursosAtualizacao.Trabalho) {
        FormatarMensagem(c->msg, c->tamMsg, MsgAtuFaltouMemoria, c->NomeArquivo);
        return 1;
    }
    memcpy(RecursosAtualizacao.Trabalho, c->Cabecalho, TamCabecalhoMidia);
    memcpy(RecursosAtualizacao.Trabalho + TamCabecalhoMidia, RecursosAtualizacao.Parametros,
           (size_t)c->TamanhoParametros);
    int falhou = GravarBloco(c, RecursosAtualizacao.Trabalho, (int32_t)inicio);
    LiberarBufferAtualizacao(&RecursosAtualizacao.Trabalho);
    if (falhou) return 1;

    if (GravarComprovante(c) != 0) return 1;
    if (CopiarArquivoZip(c) != 0) return 1;

    FecharDescritorAtualizacao(&RecursosAtualizacao.DescritorEntrada);
    if (FecharSaidaAtualizacao(c) != 0) return 1;
    if (RemoverArquivoAtualizacao(c->ArquivoTemporario) != 0)
        FormatarMensagem(c->msg, c->tamMsg, MsgAtuErroRemover, c->ArquivoTemporario, MensagensErrno(errno));
    c->TemporarioCriado = 0;
    return 0;
}

// The new receipt read whole and scrambled as one run, or the old one's
// stored bytes as they are.
static int GravarComprovante(ContextoAtualizacao *c) {
    if (!c->CaminhoComprovante[0]) {
        if (c->TamanhoComprovanteGuardado == 0) return 0;
        return GravarBloco(c, RecursosAtualizacao.ComprovanteGuardado, c->TamanhoComprovanteGuardado);
    }
    if (c->TamanhoComprovanteNovo == 0) return 0;
    const char *nome = c->CaminhoComprovante;
    int32_t tamanho = (int32_t)c->TamanhoComprovanteNovo;
    RecursosAtualizacao.DescritorEntrada = AbrirDescritorLeitura(nome);
    if (RecursosAtualizacao.DescritorEntrada < 0) {
        FormatarMensagem(c->msg, c->tamMsg, MsgAtuErroAbrir, nome, MensagensErrno(errno));
        return 1;
    }
    RecursosAtualizacao.Trabalho = (unsigned char *)malloc((size_t)tamanho);
    RecursosAtualizacao.Embaralhamento = (unsigned char *)malloc((size_t)tamanho);
    if (!RecursosAtualizacao.Trabalho || !RecursosAtualizacao.Embaralhamento) {
        FormatarMensagem(c->msg, c->tamMsg, MsgAtuFaltouMemoria, c->NomeArquivo);
        return 1;
    }
    int32_t lidos = LerDescritorInteiro(RecursosAtualizacao.DescritorEntrada, RecursosAtualizacao.Trabalho, tamanho);
    // A receipt that shrank since its digest was taken would leave the
    // header describing bytes the media does not hold.
    if (lidos != tamanho) {
        FormatarMensagem(c->msg, c->tamMsg, MsgAtuErroLeitura, nome, MensagensErrno(lidos < 0 ? errno : EIO));
        return 1;
    }
    FecharDescritorAtualizacao(&RecursosAtualizacao.DescritorEntrada);
    Encripto(RecursosAtualizacao.Trabalho, RecursosAtualizacao.Embaralhamento, tamanho);
    int falhou = GravarBloco(c, RecursosAtualizacao.Embaralhamento, tamanho);
    LiberarBufferAtualizacao(&RecursosAtualizacao.Trabalho);
    LiberarBufferAtualizacao(&RecursosAtualizacao.Embaralhamento);
    return falhou;
}

// The extended archive, in pieces of at most 50,000 bytes.
static int CopiarArquivoZip(ContextoAtualizacao *c) {
    RecursosAtualizacao.DescritorEntrada = AbrirDescritorLeitura(c->ArquivoTemporario);
    if (RecursosAtualizacao.DescritorEntrada < 0) {
        FormatarMensagem(c->msg, c->tamMsg, MsgAtuErroAbrir, c->ArquivoTemporario, MensagensErrno(errno));
        return 1;
    }
    return CopiarParaSaida(c, c->ArquivoTemporario);
}

// Copies the input descriptor to its end into the output descriptor.
static int CopiarParaSaida(ContextoAtualizacao *c, const char *nomeEntrada) {
    RecursosAtualizacao.Trabalho = (unsigned char *)malloc(TamBlocoCopia);
    if (!RecursosAtualizacao.Trabalho) {
        FormatarMensagem(c->msg, c->tamMsg, MsgAtuFaltouMemoria, c->NomeArquivo);
        return 1;
    }
    for (;;) {
        int32_t lidos = LerDescritor(RecursosAtualizacao.DescritorEntrada, RecursosAtualizacao.Trabalho, TamBlocoCopia);
        if (lidos < 0) {
            FormatarMensagem(c->msg, c->tamMsg, MsgAtuErroLeitura, nomeEntrada, MensagensErrno(errno));
            return 1;
        }
        if (lidos == 0) break;
        if (GravarBloco(c, RecursosAtualizacao.Trabalho, lidos) != 0) return 1;
    }
    LiberarBufferAtualizacao(&RecursosAtualizacao.Trabalho);
    return 0;
}

int FecharSaidaAtualizacao(ContextoAtualizacao *c) {
    // A failed close may be the first report of a failed write.
    int saida = RecursosAtualizacao.DescritorSaida;
    RecursosAtualizacao.DescritorSaida = -1;
    if (saida != -1 && FecharDescritor(saida) != 0) {
        FormatarMensagem(c->msg, c->tamMsg, MsgAtuErroGravacao, c->NomeArquivo, MensagensErrno(errno));
        return 1;
    }
    return 0;
}

// One write to the output descriptor; its messages name the media being updated.
static int GravarBloco(ContextoAtualizacao *c, const void *origem, int32_t quantidade) {
    int32_t gravados = GravarDescritor(RecursosAtualizacao.DescritorSaida, origem, quantidade);
    if (gravados < 0) {
        FormatarMensagem(c->msg, c->tamMsg, MsgAtuErroGravacao, c->NomeArquivo, MensagensErrno(errno));
        return 1;
    }
    if (gravados < quantidade) {
        FormatarMensagem(c->msg, c->tamMsg, MsgAtuGravacaoIncompleta, c->NomeArquivo);
        return 1;
    }
    return 0;
}
