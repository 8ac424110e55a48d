// The byte scrambler: every output byte is the input byte XOR the high byte
// of a 16-bit running state, and the state moves on from the scrambled byte.
// The state starts from the same fixed value on every call.
#include "common/scrambler.h"

#include "log/log.h"

static const uint16_t InicialCripto = (uint16_t)(VORMELIO_CRIPTO_INICIAL);
static const uint32_t SomaCripto = (uint16_t)(VORMELIO_CRIPTO_SOMA);
static const uint32_t FatorCripto = (uint16_t)(VORMELIO_CRIPTO_FATOR);

static inline uint16_t ProximoAcumulador(uint16_t acumulador, unsigned char e) {
    uint32_t soma = ((uint32_t)e + acumulador) & 0xFFFFu;
    return (uint16_t)((SomaCripto - soma * FatorCripto) & 0xFFFFu);
}

void Encripto(const void *origem, void *destino, int32_t quantidade) {
    GravarLog(9, "  Encripto(%x, %x, %d)\n", (unsigned)(uintptr_t)origem,
              (unsigned)(uintptr_t)destino, quantidade);
    const unsigned char *o = (const unsigned char *)origem;
    unsigned char *d = (unsigned char *)destino;
    uint16_t acumuladorCripto = InicialCripto;
    for (int32_t i = 0; i < quantidade; i++) {
        unsigned char e = (unsigned char)(o[i] ^ (acumuladorCripto >> 8));
        d[i] = e;
        acumuladorCripto = ProximoAcumulador(acumuladorCripto, e);
    }
}

void Decripto(const void *origem, void *destino, int32_t quantidade) {
    GravarLog(9, "  Decripto(%x, %x, %d)\n", (unsigned)(uintptr_t)origem,
              (unsigned)(uintptr_t)destino, quantidade);
    const unsigned char *o = (const unsigned char *)origem;
    unsigned char *d = (unsigned char *)destino;
    uint16_t acumuladorCripto = InicialCripto;
    for (int32_t i = 0; i < quantidade; i++) {
        unsigned char e = o[i];
        d[i] = (unsigned char)(e ^ (acumuladorCripto >> 8));
        acumuladorCripto = ProximoAcumulador(acumuladorCripto, e);
    }
}
