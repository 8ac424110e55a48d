// The old media's archive part extended with the new files by the Zip
// library, which reads the old members where they lie in the media and
// writes the whole archive once into the temporary archive.
#include "media/update.h"

#include "common/errno_texts.h"
#include "common/text.h"
#include "media/generation_texts.h"
#include "media/update_resources.h"
#include "media/update_texts.h"
#include "media/version.h"
#include "platform/descriptor_files.h"
#include "platform/file_create.h"
#include "platform/file_replace.h"
#include "platform/folder_access.h"
#include "platform/paths.h"
#include "platform/system_error.h"
#include "platform/version_resource.h"
#include "zip/zip_build.h"

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

enum { TamBlocoNomes = 65536 };

static int NomearTemporario(ContextoAtualizacao *c);
static int AcrescentarArquivos(ContextoAtualizacao *c);

int EstenderArquivoZip(ContextoAtualizacao *c) {
    DefinirSenhaEmVigor(c->SenhaMidia);
    if (InstalarFuncoesZip() != 0) {
        FormatarMensagem(c->msg, c->tamMsg, MsgAtuFaltouMemoria, c->NomeArquivo);
        return 1;
    }
    c->FuncoesZipAlocadas = 1;
    if (NomearTemporario(c) != 0) return 1;

    // A name no file has, in a folder held while the temporaries may
    // exist; what killed calls left there is removed first.
    c->ReservaPastaTemporarios = ReservarPastaTemporarios(c->PastaTemporarios, PrefixoTemporario);
    RecursosAtualizacao.DescritorSaida =
        CriarTemporarioAtualizacao(c, SufixoTemporario, c->ArquivoTemporario, sizeof c->ArquivoTemporario);
    if (RecursosAtualizacao.DescritorSaida < 0) {
        FormatarMensagem(c->msg, c->tamMsg, MsgAtuErroCriar, c->ArquivoTemporario, MensagensErrno(errno));
        return 1;
    }
    c->TemporarioCriado = 1;

    if (AcrescentarArquivos(c) != 0) return 1;
    FecharDescritorAtualizacao(&RecursosAtualizacao.DescritorEntrada);
    if (FecharSaidaAtualizacao(c) != 0) return 1;
    LiberarFuncoesZip();
    c->FuncoesZipAlocadas = 0;
    return 0;
}

// The library's own folder, from its loaded module found by its name (no
// reference kept), where the temporaries' names are drawn. The new media
// reaches the old one by a rename, so both temporary files go beside the
// library only when the caller may write there and it lies on the media's
// file system; otherwise both go beside the media.
static int NomearTemporario(ContextoAtualizacao *c) {
    char texto[256];
    void *modulo = AbrirModulo(NomeModuloVormelio, 1);
    if (!modulo) {
        FormatarMensagem(c->msg, c->tamMsg, MsgAtuNaoAchouDll, NomeModuloVormelio,
                         TextoErroSistema(errno, texto, sizeof texto));
        return 1;
    }
    int r = NomeArquivoModulo(modulo, c->PastaBiblioteca, sizeof c->PastaBiblioteca);
    int erro = errno;
    LiberarModulo(modulo);
    if (r != 0) {
        FormatarMensagem(c->msg, c->tamMsg, MsgAtuNaoAchouNomeDll, NomeModuloVormelio,
                         TextoErroSistema(erro, texto, sizeof texto));
        return 1;
    }
    char *barra = UltimoSeparador(c->PastaBiblioteca, "\\/");
    if (barra) *barra = '\0';
    char pastaMidia[TamCaminhoAtualizacao];
    PastaDoArquivo(c->DestinoMidia, pastaMidia, sizeof pastaMidia);
    const char *pasta = PastaGravavel(c->PastaBiblioteca) && MesmoVolume(c->PastaBiblioteca, pastaMidia)
                            ? c->PastaBiblioteca
                            : pastaMidia;
    snprintf(c->PastaTemporarios, sizeof c->PastaTemporarios, "%s", pasta);
    size_t n = strlen(pasta) + 1 + strlen(PrefixoTemporario) + 16 + strlen(SufixoTemporario);
    if (n >= sizeof c->ArquivoTemporario) {
        FormatarMensagem(c->msg, c->tamMsg, MsgAtuNaoAchouNomeDll, NomeModuloVormelio,
                         TextoErroSistema(ENAMETOOLONG, texto, sizeof texto));
        return 1;
    }
    return 0;
}

int CriarTemporarioAtualizacao(const ContextoAtualizacao *c, const char *sufixo, char *nome,
                               size_t tamanho) {
    char raiz[TamCaminhoAtualizacao + 16];
    snprintf(raiz, sizeof raiz, "%.*s\\%s", TamCaminhoAtualizacao - 1, c->PastaTemporarios, PrefixoTemporario);
    return CriarTemporarioExclusivo(raiz, sufixo, nome, tamanho);
}

// The names block: one pointer per entry, then the entries' paths as kept.
static int AcrescentarArquivos(ContextoAtualizacao *c) {
    char *bloco = (char *)calloc(1, TamBlocoNomes);
    if (!bloco) {
        FormatarMensagem(c->msg, c->tamMsg, MsgAtuFaltouMemoria, c->NomeArquivo);
        return 1;
    }
    char **nomes = (char **)bloco;
    char *livre = bloco + sizeof(char *) * (size_t)c->QuantidadeEntradas;
    for (int i = 0; i < c->QuantidadeEntradas; i++) {
        const char *caminho = EntradasAtualizacao[i].Arquivo.Caminho;
        size_t n = strlen(caminho) + 1;
        memcpy(livre, caminho, n);
        nomes[i] = livre;
        livre += n;
    }

    ZPOPT opcoes;
    memset(&opcoes, 0, sizeof opcoes);
    opcoes.szRootDir = "";  // the current folder: the list's names keep their meaning
    opcoes.fEncrypt = SenhaEmVigor[0] != '\0';
    opcoes.fNoDirEntries = 1;
    opcoes.fQuiet = 1;
    opcoes.fJunkDir = 1;
    opcoes.fLevel = NivelCompressaoPadrao;
    ZCL comando = {c->QuantidadeEntradas, c->ArquivoTemporario, nomes, nullptr};
    ZipOrigem origem = {RecursosAtualizacao.DescritorEntrada, c->InicioArquivoZip, c->TamanhoArquivoAntigo,
                        c->IdentidadeMidia.ModificacaoNs / 1000000000, RecursosAtualizacao.DescritorSaida};
    int codigo = ZpArchiveOrigem(comando, &opcoes, &origem);
    free(bloco);
    if (codigo != ZipOk) {
        FormatarMensagem(c->msg, c->tamMsg, MsgAtuErroCompactacao, c->ArquivoTemporario, codigo,
                         TextoErroZip(codigo));
        return 1;
    }
    return 0;
}
