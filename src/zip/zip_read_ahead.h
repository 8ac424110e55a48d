// The test pass's members unpacked ahead of the pass, several at once: the
// traditional decryption of one member is one serial chain, so members are
// decrypted side by side (DecifrarPkwareVias) and their outcomes kept until
// the pass, which announces the members in archive order, reaches them.
// Only for a pass that gives its members no destination of their own.
#ifndef VORMELIO_ZIP_READ_AHEAD_H
#define VORMELIO_ZIP_READ_AHEAD_H

#include <stddef.h>
#include <zip.h>

#include "common/md5.h"
#include "zip/zip_pkware_read.h"
#include "zip/zip_read.h"

// A member's plain bytes into its MD5, when asked for, and on to the
// destination, when there is one.
struct DestinoResumido {
    int resumir;
    ContextoMD5 md5;
    DestinoMembro destino;
    void *contexto;
};
void IniciarDestinoResumido(DestinoResumido *d, int resumir, DestinoMembro destino, void *contexto);
int EntregarResumido(void *destino, char *bytes, size_t n);

// What one member came to.
struct DesfechoAdiantado {
    int codigoInicio;          // what starting it gave (PK_OK: it was unpacked)
    void *contextoDestino;     // the context of its destination, or null
    LeituraPkware leitura;
    unsigned char resumo[16];  // its MD5, when asked for and the member came out whole
};

// The pass's side of the members read ahead. escolher says whether the pass
// tests member j (asked in increasing j, at most once each, before the
// member is opened). iniciar starts a member opened ahead as the pass
// starts its own: ordem is its place among the tested members, and it may
// give the member a destination; a result other than PK_OK is the member's
// outcome, without unpacking it.
struct ChamadasAdiantamento {
    int (*escolher)(void *contexto, zip_uint64_t j);
    int (*iniciar)(void *contexto, zip_uint64_t j, int ordem, DestinoMembro *destino,
                   void **contextoDestino);
    void *contexto;
};

struct Adiantamento;

// For the quantidade members of za; senha is the password as the pass holds
// it at the time. Null when there is no room: the pass then unpacks every
// member itself.
Adiantamento *CriarAdiantamento(zip_t *za, zip_uint64_t quantidade, const char *senha, int resumir,
                                const ChamadasAdiantamento *chamadas);
// The outcome of member i, which the pass reached (i above every member
// asked before): 1 with *desfecho filled, 0 when the pass is to start and
// unpack the member itself (not of the kind read here, it could not be
// opened, or it was given back).
int DesfechoMembro(Adiantamento *a, zip_uint64_t i, DesfechoAdiantado *desfecho);
// Gives every member still at work back to the pass, which reads it itself
// in its turn: after a member failed, since a failed read of the archive's
// file also fails the members libzip has open at that moment.
void DevolverAdiantados(Adiantamento *a);
void LiberarAdiantamento(Adiantamento *a);

#endif
