// Writing files through descriptors by Windows-form paths.
#ifndef VORMELIO_PLATFORM_DESCRIPTOR_WRITE_H
#define VORMELIO_PLATFORM_DESCRIPTOR_WRITE_H

#include <stdint.h>

// Creates or empties a file for writing in binary mode, not inherited by
// child processes, readable and writable for its owner: a descriptor, or -1
// with errno.
int CriarDescritorEscrita(const char *caminho);
// Writes quantidade bytes, continuing after partial writes: the number
// written (fewer only when the system stops taking bytes without an error),
// or -1 with errno when a write fails, also after part of the bytes.
int32_t GravarDescritor(int descritor, const void *origem, int32_t quantidade);

#endif
