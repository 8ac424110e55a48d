// One member encrypted with the traditional PKWARE method, read to its end:
// its raw bytes come from libzip, the decryption, inflation and CRC check
// are done here, since libzip's decoder makes two CRC calls per byte.
#ifndef VORMELIO_ZIP_PKWARE_READ_H
#define VORMELIO_ZIP_PKWARE_READ_H

#include <stddef.h>
#include <stdint.h>
#include <zip.h>
#include <zlib.h>

#include "zip/zip_pkware.h"

// How the member ended; the codes are libzip's, so that the caller reports
// them as it reports libzip's own.
struct LeituraPkware {
    int erroAbertura;  // ZIP_ER_*: the member could not be opened (nothing delivered)
    int erroLeitura;   // ZIP_ER_*: the member failed after its blocks so far were delivered
    int erroDestino;   // non-zero result of destino, which stopped the member
};

// Reads member i with the password senha (not empty), handing destino the
// plain bytes in blocks of tamanhoBloco (the last one shorter), as zip_fread
// into such a block would. 0 when the member was taken here (outcome in r),
// -1 when it is not of the kind this path reads (not traditionally
// encrypted, stored or deflated, or its sizes unknown): libzip reads it then.
int LerMembroPkware(zip_t *za, zip_uint64_t i, const char *senha, char *bloco, size_t tamanhoBloco,
                    int (*destino)(void *, char *, size_t), void *contexto, LeituraPkware *r);

// The same reading in steps, so that a caller can decrypt the raw pieces of
// several members in one loop (DecifrarPkwareVias):
//   AbrirMembroPkware; then while !terminado: LerPedacoPkware, decrypt
//   pedaco[0..tamanhoPedaco) with chaves, EntregarPedacoPkware; then
//   FecharMembroPkware, after which r holds the outcome.
// Only the member's own bytes are read: the raw pieces come in the order
// they are stored, the plain bytes go to destino as LerMembroPkware hands
// them.
struct MembroPkware {
    zip_file_t *zf;
    ChavesPkware chaves;
    int comprimido;
    zip_uint64_t restante;  // raw bytes still to read
    uint32_t crcEsperado;
    zip_uint64_t tamanhoEsperado;
    z_stream z;
    int inflando;           // z is initialised
    unsigned char *entrada; // raw pieces of a deflated member
    char *bloco;            // the caller's block: plain bytes out, raw pieces of a stored member
    size_t tamanhoBloco;
    unsigned char *pedaco;  // the piece LerPedacoPkware read
    size_t tamanhoPedaco;
    int (*destino)(void *, char *, size_t);
    void *contexto;
    uint32_t crc;
    zip_uint64_t entregues;
    int terminado;
    LeituraPkware r;
};

// As LerMembroPkware: -1 not of this kind (nothing held), 0 taken. With
// r.erroAbertura set the member is already closed and terminado.
int AbrirMembroPkware(zip_t *za, zip_uint64_t i, const char *senha, char *bloco,
                      size_t tamanhoBloco, int (*destino)(void *, char *, size_t), void *contexto,
                      MembroPkware *m);
void LerPedacoPkware(MembroPkware *m);
void EntregarPedacoPkware(MembroPkware *m);
void FecharMembroPkware(MembroPkware *m);

#endif
