// The byte scrambler: exact round trips for every length, in place or not,
// and the rule that every call starts again from the initial state.
#include <gtest/gtest.h>

#include <string.h>

#include <string>

#include "common/scrambler.h"

namespace {

std::string TodosOsBytes(size_t n) {
    std::string s(n, '\0');
    for (size_t i = 0; i < n; i++) s[i] = (char)((i * 7 + i / 256) & 0xFF);
    return s;
}

std::string Encriptar(const std::string &s) {
    std::string d(s.size(), '\0');
    Encripto(s.data(), &d[0], (int32_t)s.size());
    return d;
}

std::string Decriptar(const std::string &s) {
    std::string d(s.size(), '\0');
    Decripto(s.data(), &d[0], (int32_t)s.size());
    return d;
}

}  // namespace

TEST(Scrambler, RoundTripsAndRestartsEveryCall) {
    const size_t tamanhos[] = {1, 2, 255, 256, 804, 4096};
    for (size_t n : tamanhos) {
        SCOPED_TRACE(n);
        const std::string claro = TodosOsBytes(n);
        const std::string cifrado = Encriptar(claro);
        EXPECT_EQ(Decriptar(cifrado), claro);
        // In place gives the same bytes in both directions.
        std::string local = claro;
        Encripto(local.data(), &local[0], (int32_t)n);
        EXPECT_EQ(local, cifrado);
        Decripto(local.data(), &local[0], (int32_t)n);
        EXPECT_EQ(local, claro);
        // The first byte depends only on the initial state.
        EXPECT_EQ((unsigned char)cifrado[0],
                  (unsigned char)(claro[0] ^ ((VORMELIO_CRIPTO_INICIAL) >> 8)));
        if (n < 2) continue;
        // A leading part unscrambles on its own.
        size_t k = std::min<size_t>(10, n);
        EXPECT_EQ(Decriptar(cifrado.substr(0, k)), claro.substr(0, k));
        // The second half on its own starts again from the initial state, so
        // it differs from the second half of the whole run and restores only
        // when unscrambled on its own too.
        const std::string metade = claro.substr(n / 2);
        const std::string metadeCifrada = Encriptar(metade);
        EXPECT_EQ(metadeCifrada[0], (char)(metade[0] ^ ((VORMELIO_CRIPTO_INICIAL) >> 8)));
        if (n >= 16) {
            EXPECT_NE(metadeCifrada, cifrado.substr(n / 2));
        }
        EXPECT_EQ(Decriptar(metadeCifrada), metade);
    }
}

TEST(Scrambler, EmptyOrNegativeCountLeavesTheDestination) {
    const int32_t quantidades[] = {0, -1, INT32_MIN};
    for (int32_t q : quantidades) {
        unsigned char origem[4] = {1, 2, 3, 4};
        unsigned char destino[4] = {9, 9, 9, 9};
        Encripto(origem, destino, q);
        EXPECT_EQ(memcmp(destino, "\x09\x09\x09\x09", 4), 0) << q;
        Decripto(origem, destino, q);
        EXPECT_EQ(memcmp(destino, "\x09\x09\x09\x09", 4), 0) << q;
    }
}

TEST(Scrambler, KnownBytesWithTheDefaultValues) {
    // Media and record files written by earlier builds with the default values
    // must still read back: the scrambled bytes are fixed.
    if ((VORMELIO_CRIPTO_INICIAL) != 0x5A3C || (VORMELIO_CRIPTO_SOMA) != 0xCE6D ||
        (VORMELIO_CRIPTO_FATOR) != 0x58BF)
        GTEST_SKIP() << "built with other scrambler values";
    std::string claro;
    for (int i = 0; i < 16; i++) claro += (char)i;
    claro += std::string("\x00\xff\x80Vormelio", 11);
    const std::string esperado(
        "\x5a\xa9\x74\x80\x33\x97\xec\x0f\x91\x42\x68\x2a\xda\x62\x7b\xa3"
        "\xb8\xb0\x8a\x34\x75\x4a\xa8\x7e\xf4\xec\x58",
        27);
    EXPECT_EQ(Encriptar(claro), esperado);
    EXPECT_EQ(Decriptar(esperado), claro);
}
