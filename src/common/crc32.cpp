// CRC-32 with the reflected polynomial 0xEDB88320, the caller's preset and no
// final inversion. zlib's crc32 computes the same register with the usual
// inversions on both sides, so the register here is ~crc32(~preset, bytes).
#include "common/crc32.h"

#include <zlib.h>

uint32_t CalcularCrc32(const void *bytes, int32_t quantidade, uint32_t registro) {
    if (quantidade < 1 || !bytes) return registro;
    return ~(uint32_t)crc32_z(~registro & 0xFFFFFFFFu, (const Bytef *)bytes, (z_size_t)quantidade);
}
