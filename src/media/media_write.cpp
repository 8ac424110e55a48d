// Write pieces shared by generation and update. Their texts are the
// generation's, which the update's messages repeat word for word.
#include "media/media_write.h"

#include "common/errno_texts.h"
#include "common/md5.h"
#include "common/scrambler.h"
#include "common/text.h"
#include "media/format.h"
#include "media/generation_texts.h"
#include "media/update_texts.h"
#include "platform/descriptor_files.h"
#include "platform/descriptor_positioned.h"
#include "platform/descriptor_write.h"
#include "platform/file_status.h"

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

// Builds a media file in pieces and fills the caller's header buffer along the way. Measuring must
// come first, because the copying steps compare what they read with the measured sizes. Parameter
// area, receipt and archive then follow in that order: the receipt and the archive set no position
// of their own and land where the previous write ended. The header goes to offset 0 at the end,
// after the copy has added the archive's digest to it. The int functions return 0, or 1 with the
// message already in msg.
enum { TamPedacoCopia = 50000 };

static int ResumoArquivo(const char *caminho, unsigned char *cabecalho, CampoCabecalho campo, char *msg,
                         int tamMsg);
static int Posicionar(const SaidaMidia *s, int64_t posicao);

int MedirArquivoZipMidia(const char *arquivo, unsigned char *cabecalho, int64_t *tamanho, char *msg,
                         int tamMsg) {
    int64_t modificacao = 0;
    if (EstadoArquivo(arquivo, tamanho, &modificacao, nullptr) != 0) {
        FormatarMensagem(msg, tamMsg, MsgGerErroStat, arquivo, MensagensErrno(errno));
        return 1;
    }
    GravarCampoNumero(cabecalho, CampoTamanhoArquivo, *tamanho);
    GravarCampoData(cabecalho, CampoDataArquivo, modificacao);
    return 0;
}

int MedirComprovanteMidia(const char *comprovante, unsigned char *cabecalho, int32_t *tamanho, char *msg,
                          int tamMsg) {
    int64_t bytes = 0;
    if (EstadoArquivo(comprovante, &bytes, nullptr, nullptr) != 0) {
        FormatarMensagem(msg, tamMsg, MsgGerErroStat, comprovante, MensagensErrno(errno));
        return 1;
    }
    // The receipt is held whole in memory, and a length that the 9-digit
    // field cannot hold could not be read back.
    if (bytes > MaxValorNumericoCabecalho || GravarCampoNumero(cabecalho, CampoTamanhoComprovante, bytes) != 0) {
        // A size refusal sets no errno, so EFBIG supplies the reason shown.
        FormatarMensagem(msg, tamMsg, MsgGerErroLeitura, comprovante, MensagensErrno(EFBIG));
        return 1;
    }
    *tamanho = (int32_t)bytes;
    // The size is already in the header and in *tamanho at this point, even if the digest then
    // fails.
    return ResumoArquivo(comprovante, cabecalho, CampoResumoComprovante, msg, tamMsg);
}

int GravarBytesMidia(const SaidaMidia *s, const void *bytes, int32_t quantidade) {
    int32_t n = GravarDescritor(s->Descritor, bytes, quantidade);
    if (n < 0) {
        FormatarMensagem(s->msg, s->tamMsg, MsgGerErroGravacao, s->Nome, MensagensErrno(errno));
        return 1;
    }
    // A short count is not an error with an errno, so this message carries no system text.
    if (n != quantidade) {
        FormatarMensagem(s->msg, s->tamMsg, MsgGerGravacaoIncompleta, s->Nome);
        return 1;
    }
    return 0;
}

int GravarParametrosMidia(const SaidaMidia *s, const unsigned char *parametros, int32_t tamanhoParametros) {
    // The || skips the write when positioning fails. After 2,000 parameter bytes, the next piece
    // starts at TamCabecalhoMidia + 2,000.
    return Posicionar(s, TamCabecalhoMidia) || GravarBytesMidia(s, parametros, tamanhoParametros);
}

// The operation's message for a failed allocation.
static void FaltouMemoria(const SaidaMidia *s) {
    if (s->Atualizacao)
        FormatarMensagem(s->msg, s->tamMsg, MsgAtuFaltouMemoria, s->Nome);
    else
        FormatarMensagem(s->msg, s->tamMsg, "%s", MsgGerFaltouMemoria);
}

int GravarComprovanteMidia(const SaidaMidia *s, const char *comprovante, int32_t tamanho) {
    int d = AbrirDescritorLeitura(comprovante);
    if (d < 0) {
        FormatarMensagem(s->msg, s->tamMsg, MsgGerErroAbrir, comprovante, MensagensErrno(errno));
        return 1;
    }
    // malloc(0) may return null, which would look like a lack of memory, so an empty receipt still
    // asks for one byte.
    unsigned char *bytes = (unsigned char *)malloc(tamanho > 0 ? (size_t)tamanho : 1);
    if (!bytes) {
        FecharDescritor(d);
        FaltouMemoria(s);
        return 1;
    }
    errno = 0;
    int32_t lidos = LerDescritorInteiro(d, bytes, tamanho);
    // A short read leaves no errno of its own, so EIO stands in; the value is kept before the
    // close can change errno.
    int erro = lidos < 0 ? errno : EIO;
    // Reading one byte more detects growth: a receipt measured at 100 bytes and now 120 fills the
    // buffer, but the extra read returns 1 and it is refused. A failed extra read is refused too.
    if (lidos == tamanho) {
        unsigned char extra;
        if (LerDescritor(d, &extra, 1) != 0) lidos = -1;
    }
    FecharDescritor(d);
    if (lidos != tamanho) {
        free(bytes);
        FormatarMensagem(s->msg, s->tamMsg, MsgGerErroLeituraArquivo, comprovante, MensagensErrno(erro));
        return 1;
    }
    // Scrambled in place, since the buffer is private to this call; the digest in the header was
    // taken from the file's plain bytes.
    Encripto(bytes, bytes, tamanho);
    int r = GravarBytesMidia(s, bytes, tamanho);
    free(bytes);
    return r;
}

int CopiarArquivoZipMidia(const SaidaMidia *s, const char *arquivo, int64_t tamanho, unsigned char *cabecalho) {
    int d = AbrirDescritorLeitura(arquivo);
    if (d < 0) {
        FormatarMensagem(s->msg, s->tamMsg, MsgGerErroAbrir, arquivo, MensagensErrno(errno));
        return 1;
    }
    unsigned char *pedaco = (unsigned char *)malloc(TamPedacoCopia);
    if (!pedaco) {
        FecharDescritor(d);
        FaltouMemoria(s);
        return 1;
    }
    ContextoMD5 md5;
    IniciarMD5(&md5);
    int64_t copiados = 0;
    int r = 0;
    for (;;) {
        int32_t n = LerDescritor(d, pedaco, TamPedacoCopia);
        // For 120,000 measured bytes the reads may give 50,000, 50,000, 20,000 and then 0, which
        // ends the loop. If the file has grown to 130,000, the third read gives 30,000 and is
        // refused before it is written; an end at 100,000 is refused as well.
        if (n < 0 || (n == 0 && copiados != tamanho) || copiados + n > tamanho) {
            // An archive that changed size since it was measured would not
            // match the header's size.
            FormatarMensagem(s->msg, s->tamMsg, MsgGerErroLeituraArquivo, arquivo, MensagensErrno(n < 0 ? errno : EIO));
            r = 1;
            break;
        }
        if (n == 0) break;
        AtualizarMD5(pedaco, (size_t)n, &md5);
        copiados += n;
        if ((r = GravarBytesMidia(s, pedaco, n)) != 0) break;
    }
    free(pedaco);
    FecharDescritor(d);
    if (r != 0) return 1;
    unsigned char resumo[16];
    // Reached only after a complete copy, and the header must still be unscrambled here for the
    // field to be set.
    GravarCampoResumo(cabecalho, CampoResumoArquivo, FinalizarMD5(&md5, resumo));
    return 0;
}

int GravarCabecalhoMidia(const SaidaMidia *s, unsigned char *cabecalho) {
    // The CRC is stored before scrambling, so it is scrambled with the other fields. The caller's
    // buffer stays scrambled afterwards: no field may be set in it, nor this function run on it
    // again.
    GravarCrcCabecalho(cabecalho);
    EmbaralharCabecalho(cabecalho);
    return Posicionar(s, 0) || GravarBytesMidia(s, cabecalho, TamCabecalhoMidia);
}

int FecharSaidaMidia(SaidaMidia *s) {
    int d = s->Descritor;
    // Cleared before the close, so a second call finds -1, closes nothing and returns 0, even when
    // the first close failed.
    s->Descritor = -1;
    if (d >= 0 && FecharDescritor(d) != 0) {
        FormatarMensagem(s->msg, s->tamMsg, MsgGerErroGravacao, s->Nome, MensagensErrno(errno));
        return 1;
    }
    return 0;
}

// The media's next write goes to posicao.
static int Posicionar(const SaidaMidia *s, int64_t posicao) {
    if (PosicionarDescritor(s->Descritor, posicao, SEEK_SET) != posicao) {
        FormatarMensagem(s->msg, s->tamMsg, MsgGerErroGravacao, s->Nome, MensagensErrno(errno));
        return 1;
    }
    return 0;
}

// The MD5 of a file's bytes, read as a binary stream, into a header field.
static int ResumoArquivo(const char *caminho, unsigned char *cabecalho, CampoCabecalho campo, char *msg,
                         int tamMsg) {
    FILE *f = AbrirStreamLeitura(caminho);
    if (!f) {
        FormatarMensagem(msg, tamMsg, MsgGerErroAbertura, caminho, MensagensErrno(errno));
        return 1;
    }
    unsigned char resumo[16];
    int r = CalcularMD5Arquivo(f, resumo);
    // Saved before FecharStream, which may change errno, so the message reports the read's own
    // error.
    int erro = errno;
    FecharStream(f);
    if (r != 0) {
        FormatarMensagem(msg, tamMsg, MsgGerErroLeitura, caminho, MensagensErrno(erro));
        return 1;
    }
    GravarCampoResumo(cabecalho, campo, resumo);
    return 0;
}
