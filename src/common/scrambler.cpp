// The byte scrambler: every output byte is the input byte XOR the high byte
// of a 16-bit running state, and the state moves on from the scrambled byte.
// The state starts from the same fixed value on every call.
#include "common/scrambler.h"

#include "log/log.h"

static const uint16_t InicialCripto = (uint16_t)(VORMELIO_CRIPTO_INICIAL);
static const uint32_t SomaCripto = (uint16_t)(VORMELIO_CRIPTO_SOMA);
static const uint32_t FatorCripto = (uint16_t)(VORMELIO_CRIPTO_FATOR);

static void Percorrer(const void *origem, void *destino, int32_t quantidade, bool cifrar);

void Encripto(const void *origem, void *destino, int32_t quantidade) {
    GravarLog(9, "  Encripto(%x, %x, %d)\n", (unsigned)(uintptr_t)origem,
              (unsigned)(uintptr_t)destino, quantidade);
    Percorrer(origem, destino, quantidade, true);
}

void Decripto(const void *origem, void *destino, int32_t quantidade) {
    GravarLog(9, "  Decripto(%x, %x, %d)\n", (unsigned)(uintptr_t)origem,
              (unsigned)(uintptr_t)destino, quantidade);
    Percorrer(origem, destino, quantidade, false);
}

// Both directions XOR each byte with the state's high byte; the state moves
// on from the scrambled byte, which is the output when scrambling and the
// input when unscrambling. Each byte is read before its place is written.
static void Percorrer(const void *origem, void *destino, int32_t quantidade, bool cifrar) {
    const unsigned char *o = (const unsigned char *)origem;
    unsigned char *d = (unsigned char *)destino;
    uint16_t acumuladorCripto = InicialCripto;
    for (int32_t i = 0; i < quantidade; i++) {
        unsigned char entrada = o[i];
        unsigned char saida = (unsigned char)(entrada ^ (acumuladorCripto >> 8));
        d[i] = saida;
        uint32_t e = cifrar ? saida : entrada;
        uint32_t soma = (e + acumuladorCripto) & 0xFFFFu;
        acumuladorCripto = (uint16_t)((SomaCripto - soma * FatorCripto) & 0xFFFFu);
    }
}
