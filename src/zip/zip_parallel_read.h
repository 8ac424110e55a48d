// Traditionally encrypted members read on several threads at once, each
// thread with a handle of its own on the archive. Only the reading happens
// there: whoever asked reports the outcomes, on its own thread and in its
// own order, as if it had read the members one by one.
#ifndef VORMELIO_ZIP_PARALLEL_READ_H
#define VORMELIO_ZIP_PARALLEL_READ_H

#include <stdint.h>
#include <zip.h>

#include "zip/zip_pkware_read.h"

struct ResultadoParalelo {
    int tomado;                  // 1: read here (outcome below); 0: not of this kind
    LeituraPkware leitura;
    unsigned char resumo[16];    // MD5 of the plain bytes, when asked and read whole
    char textoAbertura[160];     // libzip's text of erroAbertura
};

// Reads the members at indices (of the archive that starts at inicio in the
// file arquivoSistema, a system path) with the password senha, taking the
// MD5 of each when comResumo. 0 when resultados holds every outcome; -1
// when the work could not be shared out (nothing is reported then).
int LerMembrosEmParalelo(const char *arquivoSistema, int64_t inicio, const char *senha,
                         const zip_uint64_t *indices, int quantidade, int comResumo,
                         ResultadoParalelo *resultados);

#endif
