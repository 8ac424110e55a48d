// The archive of a generation: the callback record installed, the input
// and signature files named in list order, and the archive built into the
// temporary file beside the output.
#include <errno.h>
#include <stdlib.h>
#include <string.h>

#include "common/errno_texts.h"
#include "common/text.h"
#include "media/generation.h"
#include "media/generation_texts.h"
#include "platform/descriptor_files.h"
#include "platform/file_create.h"
#include "zip/zip_build.h"

// The names block: the pointers first, then the names with their NULs.
enum { TamBlocoNomes = 64 * 1024 };

static char **MontarBlocoNomes(ContextoGeracao *g);

int CompactarArquivosGeracao(ContextoGeracao *g) {
    const ArgumentosMidia *a = g->a;
    if (InstalarFuncoesZip() != 0) {
        FormatarMensagem(a->msg, a->tamMsg, "%s", MsgGerFaltouMemoria);
        return 1;
    }
    ZPOPT opcoes;
    memset(&opcoes, 0, sizeof opcoes);
    opcoes.szRootDir = "";
    opcoes.fEncrypt = SenhaEmVigor[0] != '\0';
    opcoes.fNoDirEntries = 1;
    opcoes.fQuiet = 1;
    opcoes.fJunkDir = 1;
    opcoes.fLevel = NivelCompressaoPadrao;

    char **nomes = MontarBlocoNomes(g);
    if (!nomes) {
        FormatarMensagem(a->msg, a->tamMsg, "%s", MsgGerFaltouMemoria);
        return 1;
    }
    // The temporary archive is made here, empty, under a name no other
    // file has, so that a file which is not this call's is never taken over
    // or removed; the folder is held meanwhile, and what killed calls left
    // there is removed first. Any other reason it cannot be made (a missing
    // or closed folder) is the archive builder's to report.
    if (g->ReservaPasta < 0) g->ReservaPasta = ReservarPastaTemporarios(g->PastaSaida, PrefixoTemporario);
    int d = CriarTemporarioExclusivo(g->RaizTemporario, SufixoTemporario, g->ArquivoTemporario,
                                     sizeof g->ArquivoTemporario);
    if (d < 0 && errno == EEXIST) {
        free(nomes);
        FormatarMensagem(a->msg, a->tamMsg, MsgGerErroCriar, g->ArquivoTemporario, MensagensErrno(EEXIST));
        return 1;
    }
    if (d >= 0) g->TemporarioCriado = 1;

    // The archive is written through the descriptor made here: libzip opens
    // no file of its own for it and leaves none open when it fails.
    ZCL comando = {g->QuantidadeNomes, g->ArquivoTemporario, nomes, nullptr};
    ZipOrigem vazio = {-1, 0, 0, 0, d};
    int codigo = ZpArchiveOrigem(comando, &opcoes, d >= 0 ? &vazio : nullptr);
    if (d >= 0 && FecharDescritor(d) != 0 && codigo == ZipOk) codigo = ZipErroEscrita;
    free(nomes);
    LiberarFuncoesZip();
    if (codigo == ZipOk) g->TemporarioCriado = 1;
    if (codigo != ZipOk) {
        FormatarMensagem(a->msg, a->tamMsg, MsgGerErroCompactacao, g->ArquivoTemporario, codigo,
                         TextoErroZip(codigo));
        return 1;
    }
    return 0;
}

// Each stored entry's path, then its signature file's when it was signed.
static char **MontarBlocoNomes(ContextoGeracao *g) {
    char *bloco = (char *)calloc(1, TamBlocoNomes);
    if (!bloco) return nullptr;
    char **ponteiros = (char **)bloco;
    size_t livre = sizeof(char *) * (size_t)g->QuantidadeNomes;
    int k = 0;
    for (int i = 0; i < g->QuantidadeEntradas; i++) {
        const ArquivosEntrada *e = &g->Entradas[i];
        const char *caminhos[2] = {e->Arquivo.Caminho, e->IdCertificado[0] ? e->Assinatura.Caminho : nullptr};
        for (const char *caminho : caminhos) {
            if (!caminho) continue;
            size_t n = strlen(caminho) + 1;
            if (k >= g->QuantidadeNomes || livre + n > TamBlocoNomes) {
                free(bloco);
                return nullptr;
            }
            memcpy(bloco + livre, caminho, n);
            ponteiros[k++] = bloco + livre;
            livre += n;
        }
    }
    return ponteiros;
}
