// Random bytes from the system's cryptographic generator, as the Windows
// crypto provider hands them out.
#ifndef VORMELIO_PLATFORM_RANDOM_H
#define VORMELIO_PLATFORM_RANDOM_H

#include <stddef.h>

// Fills destino with n random bytes: 0, or -1 with errno.
int BytesAleatorios(void *destino, size_t n);

#endif
