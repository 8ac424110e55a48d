// One member encrypted with the traditional PKWARE method, read to its end:
// its raw bytes come from libzip, the decryption, inflation and CRC check
// are done here, since libzip's decoder makes two CRC calls per byte.
#ifndef VORMELIO_ZIP_PKWARE_READ_H
#define VORMELIO_ZIP_PKWARE_READ_H

#include <stddef.h>
#include <zip.h>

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

#endif
