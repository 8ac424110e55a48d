// Status of a file by its Windows-form path, following links: the one
// status query of the library.
#ifndef VORMELIO_PLATFORM_FILE_STATUS_H
#define VORMELIO_PLATFORM_FILE_STATUS_H

#include <stdint.h>

// 0 with the size in bytes, the modification time in seconds since
// 1970-01-01 00:00 UTC and whether it is a folder (any pointer may be
// null), or -1 with errno.
int EstadoArquivo(const char *caminho, int64_t *tamanho, int64_t *modificacao, int *pasta);

// 1 when the path names an existing folder, else 0.
int PastaExiste(const char *caminho);

#endif
