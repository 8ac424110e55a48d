// The media of a generation written out: size, date and digest of the
// temporary archive, size and digest of the receipt, the header's CRC and
// scrambling, the free-room check, then header, parameter area, receipt and
// archive into the new output file. Without a password the output is the
// plain archive alone.
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "common/errno_texts.h"
#include "common/md5.h"
#include "common/scrambler.h"
#include "common/text.h"
#include "media/generation.h"
#include "media/generation_texts.h"
#include "platform/descriptor_files.h"
#include "platform/descriptor_write.h"
#include "platform/file_create.h"
#include "platform/file_status.h"

enum { TamPedacoCopia = 50000, MargemEspaco = 1919 };

static int ResumoArquivo(ContextoGeracao *g, const char *caminho, CampoCabecalho campo);
static int CriarSaida(ContextoGeracao *g, int *saida);
static int Gravar(ContextoGeracao *g, int saida, const void *bytes, int32_t quantidade);
static int GravarComprovante(ContextoGeracao *g, int saida);
static int CopiarArquivoZip(ContextoGeracao *g, int saida);
static int FecharSaida(ContextoGeracao *g, int saida);
static void RemoverTemporario(ContextoGeracao *g);

int GravarMidiaGeracao(ContextoGeracao *g) {
    const ArgumentosGeracao *a = g->a;
    unsigned char *c = g->Cabecalho;
    int64_t modificacao = 0;
    if (EstadoArquivoTempo(g->ArquivoTemporario, &g->TamanhoArquivoZip, &modificacao) != 0) {
        FormatarMensagem(a->msg, a->tamMsg, MsgGerErroStat, g->ArquivoTemporario, MensagensErrno(errno));
        return 1;
    }
    GravarCampoNumero(c, CampoTamanhoArquivo, g->TamanhoArquivoZip);
    GravarCampoData(c, CampoDataArquivo, modificacao);

    if (g->CaminhoComprovante[0]) {
        int64_t tamanho = 0;
        if (EstadoArquivoTempo(g->CaminhoComprovante, &tamanho, nullptr) != 0) {
            FormatarMensagem(a->msg, a->tamMsg, MsgGerErroStat, g->CaminhoComprovante,
                             MensagensErrno(errno));
            return 1;
        }
        // A receipt whose length the 9-digit field cannot hold could not be
        // read back.
        if (GravarCampoNumero(c, CampoTamanhoComprovante, tamanho) != 0) {
            FormatarMensagem(a->msg, a->tamMsg, MsgGerErroLeitura, g->CaminhoComprovante,
                             MensagensErrno(EFBIG));
            return 1;
        }
        g->TamanhoComprovante = (int32_t)tamanho;
        if (ResumoArquivo(g, g->CaminhoComprovante, CampoResumoComprovante) != 0) return 1;
    }
    if (ResumoArquivo(g, g->ArquivoTemporario, CampoResumoArquivo) != 0) return 1;

    GravarCrcCabecalho(c);
    EmbaralharCabecalho(c);

    int64_t necessario = (int64_t)g->TamanhoParametros + g->TamanhoComprovante +
                         g->TamanhoArquivoZip + MargemEspaco;
    if (ConferirEspacoLivre(a->ArquivoSaida, necessario, a->msg, a->tamMsg) != 0) return 1;

    int saida = -1;
    if (CriarSaida(g, &saida) != 0) return 1;
    // Header and parameter area in one write.
    size_t primeira = TamCabecalhoMidia + (size_t)g->TamanhoParametros;
    unsigned char *bytes = (unsigned char *)malloc(primeira);
    if (!bytes) {
        FecharDescritor(saida);
        FormatarMensagem(a->msg, a->tamMsg, "%s", MsgGerFaltouMemoria);
        return 1;
    }
    memcpy(bytes, c, TamCabecalhoMidia);
    memcpy(bytes + TamCabecalhoMidia, g->Parametros, (size_t)g->TamanhoParametros);
    free(g->Parametros);
    g->Parametros = nullptr;
    int r = Gravar(g, saida, bytes, (int32_t)primeira);
    free(bytes);
    if (r == 0 && g->TamanhoComprovante > 0) r = GravarComprovante(g, saida);
    if (r == 0) r = CopiarArquivoZip(g, saida);
    if (r != 0) {
        FecharDescritor(saida);
        return 1;
    }
    if (FecharSaida(g, saida) != 0) return 1;
    RemoverTemporario(g);
    return 0;
}

int GravarArquivoSimplesGeracao(ContextoGeracao *g) {
    int saida = -1;
    if (CriarSaida(g, &saida) != 0) return 1;
    if (CopiarArquivoZip(g, saida) != 0) {
        FecharDescritor(saida);
        return 1;
    }
    if (FecharSaida(g, saida) != 0) return 1;
    RemoverTemporario(g);
    return 0;
}

// The MD5 of a file's bytes into a header field.
static int ResumoArquivo(ContextoGeracao *g, const char *caminho, CampoCabecalho campo) {
    FILE *f = AbrirStream(caminho, "rb");
    if (!f) {
        FormatarMensagem(g->a->msg, g->a->tamMsg, MsgGerErroAbertura, caminho, MensagensErrno(errno));
        return 1;
    }
    unsigned char resumo[16];
    int r = CalcularMD5Arquivo(f, resumo);
    int erro = errno;
    fclose(f);
    if (r != 0) {
        FormatarMensagem(g->a->msg, g->a->tamMsg, MsgGerErroLeitura, caminho, MensagensErrno(erro));
        return 1;
    }
    GravarCampoResumo(g->Cabecalho, campo, resumo);
    return 0;
}

// The output is created only when no file of its name exists.
static int CriarSaida(ContextoGeracao *g, int *saida) {
    *saida = CriarDescritorExclusivo(g->a->ArquivoSaida);
    if (*saida < 0) {
        FormatarMensagem(g->a->msg, g->a->tamMsg, MsgGerErroCriar, g->a->ArquivoSaida,
                         MensagensErrno(errno));
        return 1;
    }
    g->SaidaCriada = 1;
    return 0;
}

static int Gravar(ContextoGeracao *g, int saida, const void *bytes, int32_t quantidade) {
    int32_t n = GravarDescritor(saida, bytes, quantidade);
    if (n < 0) {
        FormatarMensagem(g->a->msg, g->a->tamMsg, MsgGerErroGravacao, g->a->ArquivoSaida,
                         MensagensErrno(errno));
        return 1;
    }
    if (n != quantidade) {
        FormatarMensagem(g->a->msg, g->a->tamMsg, MsgGerGravacaoIncompleta, g->a->ArquivoSaida);
        return 1;
    }
    return 0;
}

// The receipt, read whole, scrambled as one run.
static int GravarComprovante(ContextoGeracao *g, int saida) {
    const char *caminho = g->CaminhoComprovante;
    int d = AbrirDescritorLeitura(caminho);
    if (d < 0) {
        FormatarMensagem(g->a->msg, g->a->tamMsg, MsgGerErroAbrir, caminho, MensagensErrno(errno));
        return 1;
    }
    unsigned char *bytes = (unsigned char *)malloc((size_t)g->TamanhoComprovante);
    if (!bytes) {
        FecharDescritor(d);
        FormatarMensagem(g->a->msg, g->a->tamMsg, "%s", MsgGerFaltouMemoria);
        return 1;
    }
    errno = 0;
    int32_t lidos = LerDescritorInteiro(d, bytes, g->TamanhoComprovante);
    // A receipt that changed size since it was measured would not match
    // its digest and length.
    int erro = lidos < 0 ? errno : EIO;
    if (lidos == g->TamanhoComprovante) {
        unsigned char extra;
        if (LerDescritor(d, &extra, 1) != 0) lidos = -1;
    }
    FecharDescritor(d);
    if (lidos != g->TamanhoComprovante) {
        free(bytes);
        FormatarMensagem(g->a->msg, g->a->tamMsg, MsgGerErroLeituraArquivo, caminho, MensagensErrno(erro));
        return 1;
    }
    Encripto(bytes, bytes, g->TamanhoComprovante);
    int r = Gravar(g, saida, bytes, g->TamanhoComprovante);
    free(bytes);
    return r;
}

static int CopiarArquivoZip(ContextoGeracao *g, int saida) {
    const char *caminho = g->ArquivoTemporario;
    int d = AbrirDescritorLeitura(caminho);
    if (d < 0) {
        FormatarMensagem(g->a->msg, g->a->tamMsg, MsgGerErroAbrir, caminho, MensagensErrno(errno));
        return 1;
    }
    unsigned char *pedaco = (unsigned char *)malloc(TamPedacoCopia);
    if (!pedaco) {
        FecharDescritor(d);
        FormatarMensagem(g->a->msg, g->a->tamMsg, "%s", MsgGerFaltouMemoria);
        return 1;
    }
    int r = 0;
    for (;;) {
        int32_t n = LerDescritor(d, pedaco, TamPedacoCopia);
        if (n < 0) {
            FormatarMensagem(g->a->msg, g->a->tamMsg, MsgGerErroLeituraArquivo, caminho,
                             MensagensErrno(errno));
            r = 1;
            break;
        }
        if (n == 0) break;
        if ((r = Gravar(g, saida, pedaco, n)) != 0) break;
    }
    free(pedaco);
    FecharDescritor(d);
    return r;
}

// A failed close may be the first report of a failed write.
static int FecharSaida(ContextoGeracao *g, int saida) {
    if (FecharDescritor(saida) != 0) {
        FormatarMensagem(g->a->msg, g->a->tamMsg, MsgGerErroGravacao, g->a->ArquivoSaida,
                         MensagensErrno(errno));
        return 1;
    }
    return 0;
}

// A failed removal only leaves its message; the call goes on.
static void RemoverTemporario(ContextoGeracao *g) {
    if (RemoverArquivo(g->ArquivoTemporario) != 0 && errno != ENOENT)
        FormatarMensagem(g->a->msg, g->a->tamMsg, MsgGerErroRemover, g->ArquivoTemporario,
                         MensagensErrno(errno));
    g->TemporarioCriado = 0;
}
