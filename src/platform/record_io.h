// Descriptor writing for files of fixed-size records: records written whole
// or not at all.
#ifndef VORMELIO_PLATFORM_RECORD_IO_H
#define VORMELIO_PLATFORM_RECORD_IO_H

#include <stdint.h>

// Writes one record with one write call. A write that stops short is undone:
// the file is cut back to the offset where the record began and the offset
// returns there, so the file keeps whole records only. The number of bytes
// the write call took (quantidade, or fewer), or -1 with errno. *inteiro
// becomes 0 when a short write could not be undone (the file then ends
// inside a record), else 1.
int32_t GravarRegistroDescritor(int descritor, const void *registro, int32_t quantidade,
                                int *inteiro);

// Opens a file of records for reading as AbrirDescritorLeitura does; a
// folder is no file of records and is refused (EISDIR), as the system
// refuses to open one. A descriptor, or -1 with errno.
int AbrirRegistrosLeitura(const char *caminho);

#endif
