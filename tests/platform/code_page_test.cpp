// The Windows-1252 code page against the standard table, read at test time
// from Python's cp1252 codec (or iconv's CP1252), in every direction the
// library converts.
#include <gtest/gtest.h>
#include <stdio.h>
#include <string.h>

#include <string>

#include "platform/code_page.h"

namespace {

// The standard table: the UTF-8 bytes of each byte 0x01-0xFF, empty for a
// byte the table leaves unassigned. False when no peer can tell.
bool TabelaPadrao(std::string tabela[256]) {
    FILE *p = popen("python3 -c \"import sys\n"
                    "for b in range(1, 256):\n"
                    "    try: print(b, bytes([b]).decode('cp1252').encode('utf-8').hex())\n"
                    "    except UnicodeDecodeError: print(b, '-')\" 2>/dev/null",
                    "r");
    int lidas = 0;
    if (p) {
        int byte;
        char hexa[16];
        while (fscanf(p, "%d %15s", &byte, hexa) == 2 && byte > 0 && byte < 256) {
            std::string bytes;
            for (int k = 0; hexa[k] != '-' && hexa[k] && hexa[k + 1]; k += 2)
                bytes += (char)std::stoi(std::string(hexa + k, 2), nullptr, 16);
            tabela[byte] = bytes;
            lidas++;
        }
        pclose(p);
    }
    if (lidas == 255) return true;
    lidas = 0;
    for (int b = 1; b < 256; b++) {
        std::string comando = "printf '\\" + std::to_string(b / 64) + std::to_string(b / 8 % 8) +
                              std::to_string(b % 8) + "' | iconv -f CP1252 -t UTF-8 2>/dev/null";
        FILE *i = popen(comando.c_str(), "r");
        if (!i) return false;
        std::string bytes;
        int c;
        while ((c = fgetc(i)) != EOF) bytes += (char)c;
        if (pclose(i) == 0) lidas++;
        else bytes.clear();
        tabela[b] = bytes;
    }
    return lidas > 0;
}

const unsigned char NaoAtribuidos[] = {0x81, 0x8D, 0x8F, 0x90, 0x9D};

bool NaoAtribuido(int b) {
    for (unsigned char n : NaoAtribuidos)
        if (n == b) return true;
    return false;
}

TEST(PaginaDeCodigo, MatchesTheStandardTableInEveryDirection) {
    std::string tabela[256];
    if (!TabelaPadrao(tabela)) GTEST_SKIP() << "neither python3 nor iconv knows cp1252 here";
    for (int b = 1; b < 256; b++) {
        SCOPED_TRACE(b);
        const char byte[2] = {(char)b, '\0'};
        char utf8[8], volta[4];
        ASSERT_EQ(Cp1252ParaUtf8(byte, utf8, sizeof utf8), 0);
        if (NaoAtribuido(b)) {
            // Unassigned in the table; the code page's rule is the C1
            // control of the same value, and back.
            EXPECT_EQ(tabela[b], "");
            EXPECT_EQ(PontoCp1252((unsigned char)b), (unsigned long)b);
            EXPECT_EQ(std::string(utf8), std::string({(char)(0xC0 | (b >> 6)), (char)(0x80 | (b & 0x3F))}));
        } else {
            EXPECT_EQ(std::string(utf8), tabela[b]);
        }
        unsigned long ponto = 0;
        EXPECT_EQ(LerCaractereUtf8((const unsigned char *)utf8, strlen(utf8), &ponto), (int)strlen(utf8));
        EXPECT_EQ(ponto, PontoCp1252((unsigned char)b));
        EXPECT_EQ(ByteCp1252(ponto), b);
        ASSERT_EQ(Utf8ParaCp1252(utf8, volta, sizeof volta), 0);
        EXPECT_EQ(std::string(volta), std::string(byte));
    }
}

TEST(PaginaDeCodigo, RefusesWhatItCannotConvert) {
    char saida[8];
    // Code points without a byte, malformed UTF-8, and texts that do not fit.
    EXPECT_EQ(ByteCp1252(0x0100), -1);
    EXPECT_EQ(ByteCp1252(0x20AD), -1);
    EXPECT_EQ(ByteCp1252(0x1F600), -1);
    EXPECT_EQ(Utf8ParaCp1252("\xC4\x80", saida, sizeof saida), -1);          // U+0100
    EXPECT_EQ(Utf8ParaCp1252("\xF0\x9F\x98\x80", saida, sizeof saida), -1);  // U+1F600
    EXPECT_EQ(Utf8ParaCp1252("\xC3", saida, sizeof saida), -1);              // cut short
    EXPECT_EQ(Utf8ParaCp1252("\xC3\x41", saida, sizeof saida), -1);          // no continuation
    EXPECT_EQ(Utf8ParaCp1252("\xA9", saida, sizeof saida), -1);              // continuation first
    EXPECT_EQ(Utf8ParaCp1252("a\xC3\xA7\xC3\xA3o", saida, 5), 0);
    EXPECT_STREQ(saida, "a\xE7\xE3o");
    EXPECT_EQ(Utf8ParaCp1252("a\xC3\xA7\xC3\xA3o", saida, 4), -1);
    EXPECT_EQ(Cp1252ParaUtf8("\x80", saida, 4), 0);
    EXPECT_STREQ(saida, "\xE2\x82\xAC");
    EXPECT_EQ(Cp1252ParaUtf8("\x80", saida, 3), -1);
}

}  // namespace
