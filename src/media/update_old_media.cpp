// The old media as the update takes it over: its header,
// password and stamp, the parameter area with the new record appended, and
// the stored receipt.
#include "media/update.h"

#include "common/errno_texts.h"
#include "common/md5.h"
#include "common/scrambler.h"
#include "common/text.h"
#include "media/update_resources.h"
#include "media/update_texts.h"
#include "platform/descriptor_files.h"
#include "platform/descriptor_positioned.h"
#include "platform/file_lock.h"

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static int LerBlocoMidia(ContextoAtualizacao *c, void *destino, int32_t quantidade);
static int ConferirSenha(ContextoAtualizacao *c);
static int AcrescentarRegistro(ContextoAtualizacao *c, int32_t tamanhoAntigo);

int LerMidiaAntiga(ContextoAtualizacao *c) {
    // The media as it was locked and checked, read from its start.
    if (c->DescritorMidia < 0) {
        FormatarMensagem(c->msg, c->tamMsg, MsgAtuErroAbrir, c->NomeArquivo, MensagensErrno(c->ErroAberturaMidia));
        return 1;
    }
    RecursosAtualizacao.DescritorEntrada = DuplicarDescritor(c->DescritorMidia);
    if (RecursosAtualizacao.DescritorEntrada < 0 ||
        PosicionarDescritor(RecursosAtualizacao.DescritorEntrada, 0, SEEK_SET) != 0) {
        FormatarMensagem(c->msg, c->tamMsg, MsgAtuErroAbrir, c->NomeArquivo, MensagensErrno(errno));
        return 1;
    }
    if (LerBlocoMidia(c, c->Cabecalho, TamCabecalhoMidia) != 0) return 1;
    DesembaralharCabecalho(c->Cabecalho);

    if (ConferirSenha(c) != 0) return 1;
    if (CabecalhoCarimbado(c->Cabecalho)) {
        FormatarMensagem(c->msg, c->tamMsg, "%s", MsgAtuCarimbada);
        return 1;
    }

    // The reading path has checked the lengths against the file already; a
    // field that is no number is taken for a short header all the same.
    int32_t tamanhoAntigo = 0, tamanhoComprovante = 0;
    if (LerCampoNumero(c->Cabecalho, CampoTamanhoParametros, &tamanhoAntigo) != 0 ||
        LerCampoNumero(c->Cabecalho, CampoTamanhoComprovante, &tamanhoComprovante) != 0) {
        FormatarMensagem(c->msg, c->tamMsg, MsgAtuCabecalhoIncompleto, c->NomeArquivo);
        return 1;
    }
    if (AcrescentarRegistro(c, tamanhoAntigo) != 0) return 1;

    c->TamanhoComprovanteGuardado = tamanhoComprovante;
    if (tamanhoComprovante > 0) {
        RecursosAtualizacao.ComprovanteGuardado = (unsigned char *)malloc((size_t)tamanhoComprovante);
        if (!RecursosAtualizacao.ComprovanteGuardado) {
            FormatarMensagem(c->msg, c->tamMsg, MsgAtuFaltouMemoria, c->NomeArquivo);
            return 1;
        }
        if (LerBlocoMidia(c, RecursosAtualizacao.ComprovanteGuardado, tamanhoComprovante) != 0) return 1;
    }
    // The archive part runs from here to the media's end; the next stage
    // reads it where it lies.
    c->InicioArquivoZip = PosicaoDescritor(RecursosAtualizacao.DescritorEntrada);
    c->TamanhoArquivoAntigo = c->IdentidadeMidia.Tamanho - c->InicioArquivoZip;
    if (c->InicioArquivoZip < 0 || c->TamanhoArquivoAntigo < 0) {
        FormatarMensagem(c->msg, c->tamMsg, MsgAtuCabecalhoIncompleto, c->NomeArquivo);
        return 1;
    }
    return 0;
}

// Reads exactly quantidade bytes of the old media.
static int LerBlocoMidia(ContextoAtualizacao *c, void *destino, int32_t quantidade) {
    int32_t lidos = LerDescritorInteiro(RecursosAtualizacao.DescritorEntrada, destino, quantidade);
    if (lidos < 0) {
        FormatarMensagem(c->msg, c->tamMsg, MsgAtuErroLeitura, c->NomeArquivo, MensagensErrno(errno));
        return 1;
    }
    if (lidos < quantidade) {
        FormatarMensagem(c->msg, c->tamMsg, MsgAtuCabecalhoIncompleto, c->NomeArquivo);
        return 1;
    }
    return 0;
}

// Both absent, or equal without their leading and trailing blanks.
static int ConferirSenha(ContextoAtualizacao *c) {
    char bruta[TamTextoCampoCabecalho], guardada[TamTextoCampoCabecalho];
    LerCampoBruto(c->Cabecalho, CampoSenha, bruta);
    CopiarSemBrancos(bruta, TamSenhaCabecalho, guardada);
    int midiaTemSenha = bruta[0] != '\0' && guardada[0] != '\0';

    const char *senha = c->Senha ? c->Senha : "";
    size_t tamanho = strlen(senha);
    char *dada = (char *)malloc(tamanho + 1);
    if (!dada) {
        FormatarMensagem(c->msg, c->tamMsg, MsgAtuFaltouMemoria, c->NomeArquivo);
        return 1;
    }
    CopiarSemBrancos(senha, (int32_t)tamanho, dada);
    int chamadorDeuSenha = dada[0] != '\0';
    int confere = midiaTemSenha ? (chamadorDeuSenha && strcmp(dada, guardada) == 0) : !chamadorDeuSenha;
    free(dada);
    if (!confere) {
        FormatarMensagem(c->msg, c->tamMsg, "%s", MsgAtuSenhaInvalida);
        return 1;
    }
    // The caller's text may differ from the media's in blanks only: the
    // archive stays keyed, and the header and the record keep, the media's own.
    if (midiaTemSenha)
        LerSenhaCabecalho(c->Cabecalho, c->SenhaMidia);
    else
        c->SenhaMidia[0] = '\0';
    return 0;
}

// The old area unscrambled, the update's record appended, the whole area
// scrambled again as one run; its length and digest go into the header.
static int AcrescentarRegistro(ContextoAtualizacao *c, int32_t tamanhoAntigo) {
    const char *valores[LinhasRegistroParametros] = {
        c->ListaArquivos,     c->NomeArquivo,   c->CaminhoComprovante, c->TipoClasse,
        c->TipoDocumento,     c->Descricao,     c->ChaveSeguranca,     c->OpcoesFuncionamento,
        c->Versoes[0],        c->Versoes[1],    c->Versoes[2],         c->UF,
        c->Info,              c->SenhaMidia};
    int64_t tamanhoRegistro = TamanhoRegistroParametros(valores);
    int64_t tamanhoNovo = (int64_t)tamanhoAntigo + tamanhoRegistro;
    if (tamanhoRegistro < 0 || tamanhoNovo > MaxValorNumericoCabecalho) {
        FormatarMensagem(c->msg, c->tamMsg, MsgAtuFaltouMemoria, c->NomeArquivo);
        return 1;
    }
    RecursosAtualizacao.Trabalho = (unsigned char *)malloc(tamanhoAntigo > 0 ? (size_t)tamanhoAntigo : 1);
    RecursosAtualizacao.Parametros = (unsigned char *)malloc((size_t)tamanhoNovo);
    RecursosAtualizacao.Embaralhamento = (unsigned char *)malloc((size_t)tamanhoNovo);
    if (!RecursosAtualizacao.Trabalho || !RecursosAtualizacao.Parametros ||
        !RecursosAtualizacao.Embaralhamento) {
        FormatarMensagem(c->msg, c->tamMsg, MsgAtuFaltouMemoria, c->NomeArquivo);
        return 1;
    }
    if (LerBlocoMidia(c, RecursosAtualizacao.Trabalho, tamanhoAntigo) != 0) return 1;
    Decripto(RecursosAtualizacao.Trabalho, RecursosAtualizacao.Parametros, tamanhoAntigo);
    LiberarBufferAtualizacao(&RecursosAtualizacao.Trabalho);

    FormatarRegistroParametros(valores, (char *)RecursosAtualizacao.Parametros + tamanhoAntigo);
    Encripto(RecursosAtualizacao.Parametros, RecursosAtualizacao.Embaralhamento, (int32_t)tamanhoNovo);
    LiberarBufferAtualizacao(&RecursosAtualizacao.Parametros);
    RecursosAtualizacao.Parametros = RecursosAtualizacao.Embaralhamento;
    RecursosAtualizacao.Embaralhamento = nullptr;

    c->TamanhoParametros = (int32_t)tamanhoNovo;
    unsigned char resumo[16];
    CalcularMD5(RecursosAtualizacao.Parametros, (size_t)tamanhoNovo, resumo);
    GravarCampoNumero(c->Cabecalho, CampoTamanhoParametros, tamanhoNovo);
    GravarCampoResumo(c->Cabecalho, CampoResumoParametros, resumo);
    return 0;
}
