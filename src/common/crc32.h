// CRC-32 (reflected polynomial 0xEDB88320) with the caller's preset and no
// final inversion.
#ifndef VORMELIO_CRC32_H
#define VORMELIO_CRC32_H

#include <stdint.h>

uint32_t CalcularCrc32(const void *bytes, int32_t quantidade, uint32_t registro);

#endif
