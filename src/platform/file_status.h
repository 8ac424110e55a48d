// Status of a file by its Windows-form path: size and modification time.
#ifndef VORMELIO_PLATFORM_FILE_STATUS_H
#define VORMELIO_PLATFORM_FILE_STATUS_H

#include <stdint.h>

// 0 with the size in bytes and the modification time in seconds since
// 1970-01-01 00:00 UTC (either pointer may be null), or -1 with errno.
int EstadoArquivoTempo(const char *caminho, int64_t *tamanho, int64_t *modificacao);

#endif
