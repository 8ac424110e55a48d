// Writing through descriptors (files are made by file_create.h).
#ifndef VORMELIO_PLATFORM_DESCRIPTOR_WRITE_H
#define VORMELIO_PLATFORM_DESCRIPTOR_WRITE_H

#include <stdint.h>

// Writes quantidade bytes, continuing after partial writes: the number
// written (fewer only when the system stops taking bytes without an error),
// or -1 with errno when a write fails, also after part of the bytes.
int32_t GravarDescritor(int descritor, const void *origem, int32_t quantidade);

#endif
