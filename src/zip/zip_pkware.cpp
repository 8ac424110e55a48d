// The key schedule and the cipher of traditional PKWARE encryption, with
// zlib's CRC-32 table. Each run keeps the keys in registers.
#include "zip/zip_pkware.h"

#include <zlib.h>

namespace {

// Implements a byte-wise stream cipher over three chained 32-bit keys. The password passes through
// the same key update as the data; each data byte is then XORed with a byte drawn from k2, and its
// plain value advances the keys. The caller's key state is both input and output, so a member's
// runs must be processed in stored order, starting with its encryption header.
const z_crc_t *TabelaCrc() {
    static const z_crc_t *tabela = get_crc_table();
    return tabela;
}

inline void AtualizarChaves(ChavesPkware *c, const z_crc_t *t, unsigned char claro) {
    c->k0 = (uint32_t)t[(c->k0 ^ claro) & 0xff] ^ (c->k0 >> 8);
    // Takes the k0 just updated, as k2 below takes the new k1, so the three lines cannot be
    // reordered. The arithmetic wraps modulo 2^32.
    c->k1 = (c->k1 + (c->k0 & 0xff)) * 134775813u + 1;
    c->k2 = (uint32_t)t[(c->k2 ^ (c->k1 >> 24)) & 0xff] ^ (c->k2 >> 8);
}

// The byte that the next byte is combined with.
inline unsigned char ByteChave(const ChavesPkware *c) {
    // With k2 = 0, temp is 2 and the result (2 * 3) >> 8 = 0. Sixteen bits keep the product within
    // 32.
    unsigned temp = (c->k2 | 2) & 0xffff;
    return (unsigned char)((temp * (temp ^ 1)) >> 8);
}

}  // namespace

void IniciarChavesPkware(ChavesPkware *chaves, const char *senha) {
    const z_crc_t *t = TabelaCrc();
    chaves->k0 = 305419896u;
    chaves->k1 = 591751049u;
    chaves->k2 = 878082192u;
    for (const unsigned char *p = (const unsigned char *)senha; *p; p++) AtualizarChaves(chaves, t, *p);
}

// Encrypting, the keys follow the plain bytes already at hand, so the three
// key updates of successive bytes overlap.
void CifrarPkware(ChavesPkware *chaves, unsigned char *bytes, size_t n) {
    const z_crc_t *t = TabelaCrc();
    ChavesPkware c = *chaves;
    for (size_t i = 0; i < n; i++) {
        // Saved before being overwritten, because the key update needs the plain byte.
        unsigned char claro = bytes[i];
        bytes[i] = (unsigned char)(claro ^ ByteChave(&c));
        AtualizarChaves(&c, t, claro);
    }
    *chaves = c;
}

void DecifrarPkware(ChavesPkware *chaves, unsigned char *bytes, size_t n) {
    const z_crc_t *t = TabelaCrc();
    ChavesPkware c = *chaves;
    for (size_t i = 0; i < n; i++) {
        unsigned char claro = (unsigned char)(bytes[i] ^ ByteChave(&c));
        bytes[i] = claro;
        AtualizarChaves(&c, t, claro);
    }
    *chaves = c;
}

namespace {

template <int Vias>
void DecifrarJuntos(ChavesPkware *const chaves[], unsigned char *const bytes[], size_t n) {
    const z_crc_t *t = TabelaCrc();
    ChavesPkware c[Vias];
    unsigned char *b[Vias];
    // Each lane needs its own key state: one passed twice would be advanced separately and written
    // back twice.
    for (int v = 0; v < Vias; v++) c[v] = *chaves[v], b[v] = bytes[v];
    for (size_t i = 0; i < n; i++) {
        unsigned char claro[Vias];
        for (int v = 0; v < Vias; v++) claro[v] = (unsigned char)(b[v][i] ^ ByteChave(&c[v]));
        for (int v = 0; v < Vias; v++) {
            b[v][i] = claro[v];
            AtualizarChaves(&c[v], t, claro[v]);
        }
    }
    for (int v = 0; v < Vias; v++) *chaves[v] = c[v];
}

}  // namespace

void DecifrarPkwareVias(ChavesPkware *const chaves[], unsigned char *const bytes[], int vias,
                        size_t n) {
    switch (vias) {
    case 1: DecifrarPkware(chaves[0], bytes[0], n); break;
    case 2: DecifrarJuntos<2>(chaves, bytes, n); break;
    case 3: DecifrarJuntos<3>(chaves, bytes, n); break;
    case 4: DecifrarJuntos<4>(chaves, bytes, n); break;
    default:
        for (int v = 0; v < vias; v++) DecifrarPkware(chaves[v], bytes[v], n);
        break;
    }
}
