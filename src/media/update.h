// The media update: what one call of AtualizarMidiaZuvEx hands from stage to
// stage, and the stages in the order the call runs them.
#ifndef VORMELIO_MEDIA_UPDATE_H
#define VORMELIO_MEDIA_UPDATE_H

#include <Vormelio.h>
#include <stddef.h>
#include <stdint.h>

#include "media/arguments.h"
#include "media/format.h"
#include "media/generation.h"
#include "media/media_write.h"
#include "platform/file_lock.h"

enum {
    TamCaminhoAtualizacao = 1000,  // the library's file name and the temporary names
};

// The caller's arguments, as passed (a null class or document type taken as
// empty), then what the stages hand on.
struct ContextoAtualizacao : ArgumentosMidia {
    // Values fixed by the argument checks.
    int QuantidadeEntradas;
    char CaminhoComprovante[TamCaminhoComprovante + 1];  // empty: the stored receipt stays
    const char *Descricao;
    const char *Versoes[3];
    const char *UF;
    const char *Info;
    char TipoAutenticacao;
    char IndicacaoCarimbo;
    // The media's own password as the reader takes it (its trailing blanks
    // dropped), which keys its archive; empty for a media without one.
    char SenhaMidia[TamSenhaCabecalho + 1];

    // The media being rebuilt.
    unsigned char Cabecalho[TamCabecalhoMidia];  // plain while it is rebuilt
    int32_t TamanhoParametros;                     // L1 after the new record
    int32_t TamanhoComprovanteGuardado;            // L2 of the old media
    int32_t TamanhoComprovanteNovo;                // size of the new receipt file
    int64_t TamanhoArquivoZip;                     // the extended archive

    // The file the media's name stands for, its links followed: what the
    // new media replaces.
    char DestinoMidia[TamCaminhoAtualizacao];
    // The media opened and locked for the whole call (-1 when it could not
    // be opened: errno in ErroAberturaMidia), and the identity it had then,
    // which it must still have when the new media replaces it.
    int DescritorMidia;
    int ErroAberturaMidia;
    IdentidadeArquivo IdentidadeMidia;
    // Where the old media's archive part starts, and its length.
    int64_t InicioArquivoZip;
    int64_t TamanhoArquivoAntigo;

    // Files the call makes, removed on every failure.
    char PastaBiblioteca[TamCaminhoAtualizacao];
    char ArquivoTemporario[TamCaminhoAtualizacao];
    char MidiaTemporaria[TamCaminhoAtualizacao + 1];
    int TemporarioCriado;
    int MidiaTemporariaCriada;
    // The temporaries' folder, held while they may exist (or -1).
    char PastaTemporarios[TamCaminhoAtualizacao];
    int ReservaPastaTemporarios;
    int FuncoesZipAlocadas;
};

// The media opened and locked against other updates; 1 with the message
// when another update holds it.
int TravarMidiaAtualizacao(ContextoAtualizacao *c);
// Closes the locked media, which ends the lock.
void LiberarMidiaAtualizacao(ContextoAtualizacao *c);
// The input list into the entry table, and the argument checks.
int LerArgumentosAtualizacao(ContextoAtualizacao *c);
// The old media's header, password, stamp, parameter area
// (with the new record appended) and stored receipt.
int LerMidiaAntiga(ContextoAtualizacao *c);
// The header's argument fields and the library's version.
int PreencherCabecalhoAtualizacao(ContextoAtualizacao *c);
// The old archive extended into the temporary archive, beside the library
// or beside the media.
int EstenderArquivoZip(ContextoAtualizacao *c);
// Size and date of the extended archive, size and digest of a new receipt.
int CompletarCabecalhoAtualizacao(ContextoAtualizacao *c);
// Free space, and the new media written under its temporary name.
int GravarMidiaAtualizada(ContextoAtualizacao *c);
// The self-test, and the move over the old media.
int SubstituirMidiaAntiga(ContextoAtualizacao *c);

// The output descriptor as the shared write pieces take it, its failures
// naming the media being updated.
SaidaMidia SaidaAtualizacao(ContextoAtualizacao *c);
// Closes the output descriptor, the close checked as the last write:
// 1 with the write failure's message.
int FecharSaidaAtualizacao(ContextoAtualizacao *c);

// A new temporary file in the temporaries' folder, named from their prefix
// and sufixo into nome (tamanho bytes): its descriptor, or -1 with errno.
int CriarTemporarioAtualizacao(const ContextoAtualizacao *c, const char *sufixo, char *nome,
                               size_t tamanho);

// Removes a file the call made; 0, or -1 with errno (a missing file is no failure).
int RemoverArquivoAtualizacao(const char *nome);

// The folder of a Windows-form file name: up to its last '\' or '/'; without
// one, up to and with its last ':'; without either, ".".
void PastaDoArquivo(const char *nome, char *pasta, int tamanho);

#endif
