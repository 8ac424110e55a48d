// Sizes, dates and digests of the new media's parts, the header CRC and the
// scrambling.
#include "media/update.h"

#include "common/errno_texts.h"
#include "common/md5.h"
#include "common/text.h"
#include "media/update_resources.h"
#include "media/update_texts.h"
#include "platform/descriptor_files.h"
#include "platform/file_status.h"

#include <errno.h>

static int ResumoArquivo(ContextoAtualizacao *c, const char *nome, unsigned char resumo[16]);

int CompletarCabecalhoAtualizacao(ContextoAtualizacao *c) {
    int64_t tamanho = 0, modificacao = 0;
    if (EstadoArquivoTempo(c->ArquivoTemporario, &tamanho, &modificacao) != 0) {
        FormatarMensagem(c->msg, c->tamMsg, MsgAtuErroStat, c->ArquivoTemporario, MensagensErrno(errno));
        return 1;
    }
    c->TamanhoArquivoZip = tamanho;
    GravarCampoNumero(c->Cabecalho, CampoTamanhoArquivo, tamanho);
    GravarCampoData(c->Cabecalho, CampoDataArquivo, modificacao);

    unsigned char resumo[16];
    if (c->CaminhoComprovante[0]) {
        if (EstadoArquivoTempo(c->CaminhoComprovante, &tamanho, nullptr) != 0) {
            FormatarMensagem(c->msg, c->tamMsg, MsgAtuErroStat, c->CaminhoComprovante, MensagensErrno(errno));
            return 1;
        }
        // The receipt is held in memory whole and its length must fit its field.
        if (tamanho > MaxValorNumericoCabecalho) {
            FormatarMensagem(c->msg, c->tamMsg, MsgAtuErroLeitura, c->CaminhoComprovante, MensagensErrno(EFBIG));
            return 1;
        }
        c->TamanhoComprovanteNovo = tamanho;
        GravarCampoNumero(c->Cabecalho, CampoTamanhoComprovante, tamanho);
        if (ResumoArquivo(c, c->CaminhoComprovante, resumo) != 0) return 1;
        GravarCampoResumo(c->Cabecalho, CampoResumoComprovante, resumo);
    }

    if (ResumoArquivo(c, c->ArquivoTemporario, resumo) != 0) return 1;
    GravarCampoResumo(c->Cabecalho, CampoResumoArquivo, resumo);

    GravarCrcCabecalho(c->Cabecalho);
    EmbaralharCabecalho(c->Cabecalho);
    return 0;
}

// The MD5 of a whole file, read as a binary stream.
static int ResumoArquivo(ContextoAtualizacao *c, const char *nome, unsigned char resumo[16]) {
    RecursosAtualizacao.Fluxo = AbrirStream(nome, "rb");
    if (!RecursosAtualizacao.Fluxo) {
        FormatarMensagem(c->msg, c->tamMsg, MsgAtuErroAberturaStream, nome, MensagensErrno(errno));
        return 1;
    }
    if (CalcularMD5Arquivo(RecursosAtualizacao.Fluxo, resumo) != 0) {
        FormatarMensagem(c->msg, c->tamMsg, MsgAtuErroLeituraStream, nome, MensagensErrno(errno));
        return 1;
    }
    FecharFluxoAtualizacao();
    return 0;
}
