// The host's check value over a byte area and a text.
#include <Vormelio.h>

#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include "common/crc32.h"
#include "log/log.h"

// Register after the area: the area's CRC with the preset all ones, then one
// fixed mixing step before the text is taken in.
int CrcCabecalho(char *texto, unsigned char *buffer, int tamanho, char *saida) {
    GravarLog(3, "CrcCabecalho(%s, %x, %d, %x)\n", texto ? texto : "(null)",
              (unsigned)(uintptr_t)buffer, tamanho, (unsigned)(uintptr_t)saida);
    uint32_t registro = 0xFFFFFFFFu;
    if (buffer && tamanho >= 1) registro = CalcularCrc32(buffer, tamanho, registro);
    registro ^= (uint32_t)(VORMELIO_CRC_MISTURA);
    if (texto) {
        // A text longer than the register's count is taken in pieces.
        size_t resta = strlen(texto);
        const char *p = texto;
        while (resta > 0) {
            int32_t parte = resta > 0x40000000u ? 0x40000000 : (int32_t)resta;
            registro = CalcularCrc32(p, parte, registro);
            p += parte;
            resta -= (size_t)parte;
        }
    }
    if (saida) snprintf(saida, 9, "%08x", (unsigned)registro);
    return 0;
}
