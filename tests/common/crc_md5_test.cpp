// CRC-32, CrcCabecalho and MD5 against independent values: zlib's crc32, the
// published check values, RFC 1321's test suite and md5sum.
#include <gtest/gtest.h>
#include <zlib.h>

#include <Vormelio.h>

#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "common/crc32.h"
#include "common/md5.h"
#include "support/fixtures.h"

namespace {

// Fills a string from a linear congruential generator whose unsigned state wraps, so the same size
// and seed give the same bytes on each run.
std::string Bytes(size_t n, unsigned semente = 1) {
    std::string s(n, '\0');
    unsigned x = semente;
    for (size_t i = 0; i < n; i++) {
        x = x * 1103515245u + 12345u;
        // The byte comes from bits 16 to 23 because the low bits of such a generator repeat
        // quickly. With seed 1 the first state is 1103527590, or 0x41C67EA6, so the first byte is
        // 0xC6.
        s[i] = (char)(x >> 16);
    }
    return s;
}

// The register as zlib computes it: zlib inverts on both sides.
uint32_t CrcZlib(uint32_t preset, const std::string &s) {
    // A preset of all ones becomes 0, zlib's usual starting value, and the outer inversion undoes
    // the final one. An empty string gives the preset back; its data() is not null, which matters
    // because zlib answers a null buffer with 0.
    return ~(uint32_t)crc32_z(~preset, (const Bytef *)s.data(), s.size());
}

// The 33 characters are 32 hex digits and the NUL. The text is copied into the returned string
// before t goes out of scope.
std::string Hex(const unsigned char d[16]) {
    char t[33];
    return FormatarResumoMD5(d, t);
}

// Digests f from its current position to the end and leaves it open, so a test can seek and call
// again.
std::string Md5DoArquivo(FILE *f, int *retorno) {
    unsigned char d[16];
    // The fill makes an untouched output visible: if the function writes nothing, Hex gives 32
    // times the letter a, which the read-error test looks for.
    memset(d, 0xAA, sizeof d);
    *retorno = CalcularMD5Arquivo(f, d);
    return Hex(d);
}

// The digest is the first 32 characters of what the tool prints, ahead of the file name. The path
// goes between single quotes, so it must not contain one.
std::string Md5sum(const std::string &caminho) {
    std::string saida;
    EXPECT_EQ(ExecutarComando(std::string(PEER_MD5SUM) + " '" + caminho + "'", &saida), 0);
    return saida.substr(0, 32);
}

}  // namespace

TEST(Crc32, MatchesPublishedCheckValueAndZlib) {
    // Preset all ones over "123456789": the complement of the check value CBF43926.
    EXPECT_EQ(CalcularCrc32("123456789", 9, 0xFFFFFFFFu), ~0xCBF43926u);
    const uint32_t presets[] = {0, 0xFFFFFFFFu, 0x12345678u};
    // Odd and tiny lengths sit beside powers of two, so an implementation that works in larger
    // steps also has its leftover bytes checked.
    const size_t tamanhos[] = {1, 2, 3, 7, 8, 15, 16, 31, 64, 255, 887, 4096, 100003};
    for (uint32_t preset : presets)
        for (size_t n : tamanhos) {
            std::string s = Bytes(n, (unsigned)n);
            EXPECT_EQ(CalcularCrc32(s.data(), (int32_t)n, preset), CrcZlib(preset, s))
                << "preset " << preset << " size " << n;
        }
}

TEST(Crc32, ContinuesAcrossPiecesAndIgnoresEmptyCounts) {
    std::string s = Bytes(10000, 7);
    uint32_t inteiro = CalcularCrc32(s.data(), (int32_t)s.size(), 0);
    // None of 3, 999 and 4096 divides 10000, so those runs end in a shorter piece: with 999 there
    // are ten full pieces and one of 10 bytes.
    const size_t cortes[] = {1, 3, 64, 999, 4096};
    for (size_t corte : cortes) {
        uint32_t r = 0;
        for (size_t i = 0; i < s.size(); i += corte) {
            size_t n = std::min(corte, s.size() - i);
            // The result goes back in as the next preset. This works because the function returns
            // the plain register, without a final inversion.
            r = CalcularCrc32(s.data() + i, (int32_t)n, r);
        }
        EXPECT_EQ(r, inteiro) << "pieces of " << corte;
    }
    // Counts below 1 give the register back whatever the pointer.
    EXPECT_EQ(CalcularCrc32(nullptr, 0, 0xDEADBEEFu), 0xDEADBEEFu);
    EXPECT_EQ(CalcularCrc32(nullptr, -5, 0x1u), 0x1u);
    // INT32_MIN has no positive counterpart in 32 bits, so it would catch code that negates or
    // decrements the count before testing it.
    EXPECT_EQ(CalcularCrc32(s.data(), INT32_MIN, 0u), 0u);
}

TEST(CrcCabecalho, AreaMixingStepAndTextAsDocumented) {
    const uint32_t mistura = (uint32_t)(VORMELIO_CRC_MISTURA);
    std::string area = Bytes(887, 3);
    // areaUsada holds the bytes expected to enter the CRC, which differ from buffer and tamanho
    // where the area is null or the size is below 1.
    struct Caso {
        const char *texto;
        const unsigned char *buffer;
        int tamanho;
        std::string areaUsada;
    };
    const unsigned char *b = (const unsigned char *)area.data();
    const Caso casos[] = {
        {"ZUV", b, 887, area},
        {"", b, 887, area},       // empty text: the mixed register after the area
        {"ZUV", b, 0, ""},        // no area: the mixing step over all ones
        {"ZUV", b, -3, ""},
        {nullptr, b, 10, area.substr(0, 10)},  // a null text counts as empty
        {"ZUV", nullptr, 50, ""},              // a null area is skipped
    };
    for (const Caso &c : casos) {
        // The expected value is rebuilt in three steps: the register from all ones over the area,
        // an XOR with the mixing constant, then the text continued from that register. Nothing is
        // inverted at the end.
        uint32_t esperado = CrcZlib(0xFFFFFFFFu, c.areaUsada) ^ mistura;
        esperado = CrcZlib(esperado, c.texto ? c.texto : "");
        char esperadoTexto[16];
        snprintf(esperadoTexto, sizeof esperadoTexto, "%08x", esperado);
        char saida[16];
        // The fill lets the check on saida[9] see a write past the eight digits and their NUL.
        memset(saida, 'x', sizeof saida);
        EXPECT_EQ(CrcCabecalho((char *)c.texto, (unsigned char *)c.buffer, c.tamanho, saida), 0);
        EXPECT_STREQ(saida, esperadoTexto) << (c.texto ? c.texto : "(null)") << " " << c.tamanho;
        EXPECT_EQ(saida[9], 'x') << "writes 9 bytes";
    }
    // A null output is accepted and the call still returns 0.
    EXPECT_EQ(CrcCabecalho((char *)"ZUV", (unsigned char *)b, 887, nullptr), 0);
}

TEST(CrcCabecalho, KeepsLeadingZeros) {
    // Find a text whose result is below 0x10000000 and check all 8 digits.
    char texto[16], saida[9];
    int achados = 0;
    // About one result in sixteen starts with a zero digit, so 2000 texts are ample and the search
    // stops after three.
    for (int i = 0; i < 2000 && achados < 3; i++) {
        snprintf(texto, sizeof texto, "t%d", i);
        CrcCabecalho(texto, nullptr, 0, saida);
        ASSERT_EQ(strlen(saida), 8u);
        if (saida[0] != '0') continue;
        // With no area the register is still all ones when the mixing constant is applied, so the
        // text starts from their XOR.
        uint32_t esperado = CrcZlib(0xFFFFFFFFu ^ (uint32_t)(VORMELIO_CRC_MISTURA), texto);
        char esperadoTexto[9];
        snprintf(esperadoTexto, sizeof esperadoTexto, "%08x", esperado);
        EXPECT_STREQ(saida, esperadoTexto);
        achados++;
    }
    // Without a hit the loop would have compared nothing, and the test would pass without testing
    // leading zeros.
    EXPECT_GT(achados, 0);
}

TEST(Md5, Rfc1321TestSuiteAndBlockBoundaries) {
    struct Caso {
        std::string entrada;
        const char *resumo;
    };
    const Caso rfc[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    unsigned char d[16];
    for (const Caso &c : rfc)
        EXPECT_EQ(Hex(CalcularMD5(c.entrada.data(), c.entrada.size(), d)), c.resumo) << c.entrada;
    // MD5 padding needs one marker byte and eight length bytes. So 55 bytes still fit one 64-byte
    // block while 56 need a second, and 119 and 120 repeat this one block later.
    const size_t tamanhos[] = {55, 56, 63, 64, 65, 119, 120, 127, 128, 129, 1000};
    for (size_t n : tamanhos) {
        std::string s = Bytes(n, 11);
        EXPECT_EQ(Hex(CalcularMD5(s.data(), n, d)), Md5Hex(s)) << n;
    }
}

TEST(Md5, PiecesOfAnySizeGiveTheSameDigest) {
    std::string s = Bytes(20000, 5);
    const std::string esperado = Md5Hex(s);
    // Each pattern is a cycle of piece sizes; zeros check that an empty update changes nothing. A
    // pattern needs at least one nonzero size, or the loop below would not advance.
    const std::vector<size_t> padroes[] = {
        {1}, {64}, {127}, {128}, {129}, {0, 1, 0, 63}, {65, 3, 128, 1, 200, 64, 7}, {4096, 1},
    };
    for (const std::vector<size_t> &padrao : padroes) {
        ContextoMD5 ctx;
        IniciarMD5(&ctx);
        size_t i = 0, k = 0;
        while (i < s.size()) {
            size_t n = std::min(padrao[k++ % padrao.size()], s.size() - i);
            AtualizarMD5(s.data() + i, n, &ctx);
            // The bytes held back between updates must stay within 128, whatever the piece size.
            EXPECT_LE(ctx.pendentes, 128u);
            i += n;
        }
        unsigned char d[16];
        EXPECT_EQ(Hex(FinalizarMD5(&ctx, d)), esperado) << "pattern starting " << padrao[0];
    }
}

TEST(Md5, CopiarResumoGivesTheChainingWords) {
    ContextoMD5 ctx;
    IniciarMD5(&ctx);
    unsigned char d[16];
    // Nothing was added, so these are MD5's four starting words with the low byte first:
    // 0x67452301 comes out as 01234567. Finishing the digest would give d41d8cd9... instead.
    EXPECT_EQ(Hex(CopiarResumoMD5(&ctx, d)), "0123456789abcdeffedcba9876543210");
}

TEST(Md5Arquivo, AgreesWithMd5sumFromTheCurrentPosition) {
    if (!*PEER_MD5SUM) GTEST_SKIP() << "md5sum not found";
    PastaTemporaria pasta;
    const size_t tamanhos[] = {0, 1, 4095, 4096, 8192, 65535, 65536, 65537, 300001};
    for (size_t n : tamanhos) {
        std::string caminho = pasta / ("f" + std::to_string(n));
        std::string s = Bytes(n, (unsigned)n + 1);
        EscreverArquivoInteiro(caminho, s);
        FILE *f = fopen(caminho.c_str(), "rb");
        ASSERT_NE(f, nullptr);
        int retorno = -1;
        EXPECT_EQ(Md5DoArquivo(f, &retorno), Md5sum(caminho)) << n;
        EXPECT_EQ(retorno, 0);
        // Already at the end: the digest of nothing.
        EXPECT_EQ(Md5DoArquivo(f, &retorno), "d41d8cd98f00b204e9800998ecf8427e");
        EXPECT_EQ(retorno, 0);
        if (n > 100) {
            // The earlier reads left the stream at its end; fseek also clears the end-of-file
            // mark, so reading resumes at byte 100.
            fseek(f, 100, SEEK_SET);
            EXPECT_EQ(Md5DoArquivo(f, &retorno), Md5Hex(s.substr(100))) << n;
        }
        fclose(f);
    }
}

TEST(Md5Arquivo, ReadErrorReturns1AndLeavesTheOutput) {
    PastaTemporaria pasta;
    FILE *f = fopen(pasta.caminho.c_str(), "rb");  // reading a folder fails
    ASSERT_NE(f, nullptr);
    int retorno = -1;
    // Opening a folder for reading works on Linux and the read itself fails, so the digest still
    // shows the 0xAA fill.
    EXPECT_EQ(Md5DoArquivo(f, &retorno), std::string(32, 'a'));
    EXPECT_EQ(retorno, 1);
    fclose(f);
}

TEST(Md5Arquivo, FileBeyondFourGibibytes) {
    // The bit count needs its high word: a sparse file of 4 GiB and a tail.
    if (!*PEER_MD5SUM) GTEST_SKIP() << "md5sum not found";
    PastaTemporaria pasta;
    std::string caminho = pasta / "grande";
    FILE *f = fopen(caminho.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    // Seeking past the end and then writing leaves a hole that reads as zeros and takes little
    // disk space. The cast on the first factor keeps the product from overflowing int.
    ASSERT_EQ(fseeko(f, (off_t)4 * 1024 * 1024 * 1024 + 777, SEEK_SET), 0);
    // With the tail the file has 4294973073 bytes, or 34359784584 bits: a high word of 8 and a low
    // word of 46216.
    std::string cauda = Bytes(5000, 9);
    ASSERT_EQ(fwrite(cauda.data(), 1, cauda.size(), f), cauda.size());
    // Closing flushes the tail to the file before md5sum and the function read it.
    fclose(f);
    f = fopen(caminho.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    int retorno = -1;
    EXPECT_EQ(Md5DoArquivo(f, &retorno), Md5sum(caminho));
    EXPECT_EQ(retorno, 0);
    fclose(f);
}
