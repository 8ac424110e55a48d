// The text helpers' edge cases.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>
#include <time.h>

#include <string>
#include <vector>

#include "common/text.h"

// Table-driven checks of the text helpers at the sizes and inputs where they are easiest to break.
// Most tests fill the output with a marker byte, call the helper with a given room, then compare
// both the text and the first byte past that room, so a write one byte too far shows up. Helpers
// that split or replace text in place get a writable std::string copy, since they change what they
// are given. The last test changes the process's time zone and must put it back, because later
// tests in the same process share it.
TEST(FormatarMensagem, CutsToFitWithItsTerminator) {
    struct Caso {
        int tamMsg;
        const char *esperado;
    };
    // The room counts the terminator: "Erro 12: abc" has 12 characters, so 13 is the smallest room
    // that holds it whole, and 6 keeps "Erro " plus the NUL.
    const Caso casos[] = {{1, ""}, {2, "E"}, {6, "Erro "}, {13, "Erro 12: abc"}, {64, "Erro 12: abc"}};
    for (const Caso &c : casos) {
        char msg[80];
        memset(msg, '#', sizeof msg);
        FormatarMensagem(msg, c.tamMsg, "Erro %d: %s", 12, "abc");
        EXPECT_STREQ(msg, c.esperado) << c.tamMsg;
        EXPECT_EQ(msg[c.tamMsg], '#') << "wrote past tamMsg " << c.tamMsg;
    }
    // With a room of 0 or less there is no place even for a terminator, so the old text must stay.
    // The null destination has no assertion: the call only has to return.
    char msg[4] = "abc";
    FormatarMensagem(msg, 0, "x");
    FormatarMensagem(msg, -1, "x");
    EXPECT_STREQ(msg, "abc");
    FormatarMensagem(nullptr, 10, "x");
}

TEST(TextoPresente, OnlyBlanksAreAbsent) {
    // Only ' ' is a blank: a tab or a line end is text.
    const struct {
        const char *texto;
        int presente;
    } casos[] = {{nullptr, 0}, {"", 0}, {" ", 0}, {"   ", 0}, {" a ", 1}, {"\t", 1}, {"\n", 1}, {"x", 1}};
    for (const auto &c : casos) EXPECT_EQ(TextoPresente(c.texto), c.presente) << (c.texto ? c.texto : "null");
}

TEST(CopiarTextoCortado, CutsToFitAndNeverReadsPastTheRoom) {
    const struct {
        int tamanho;
        const char *esperado;
    } casos[] = {{1, ""}, {2, "a"}, {4, "abc"}, {5, "abcd"}, {9, "abcd"}};
    for (const auto &c : casos) {
        char saida[12];
        memset(saida, '#', sizeof saida);
        // The return value is the length actually copied, not the length of the source: a room of
        // 4 returns 3 for "abcd".
        EXPECT_EQ(CopiarTextoCortado(saida, c.tamanho, "abcd"), strlen(c.esperado));
        EXPECT_STREQ(saida, c.esperado) << c.tamanho;
        EXPECT_EQ(saida[c.tamanho], '#') << "wrote past the room " << c.tamanho;
    }
    // An unterminated source is read no further than the room needs.
    const char sem[3] = {'x', 'y', 'z'};
    // Room 3 leaves space for two characters and the NUL, so 'z' is dropped and the copy stops
    // without looking for a terminator in the source.
    char saida[3];
    EXPECT_EQ(CopiarTextoCortado(saida, sizeof saida, sem), 2u);
    EXPECT_STREQ(saida, "xy");
    char intacta[2] = "q";
    EXPECT_EQ(CopiarTextoCortado(intacta, 0, "abc"), 0u);
    EXPECT_STREQ(intacta, "q");
}

TEST(CopiarSemBrancos, TrimsLeadingBlanksAndNulsAndTrailingBlanks) {
    struct Caso {
        std::string campo;
        int tamanho;
        const char *esperado;
    };
    // Trimming works on the counted bytes, not up to the first NUL. In "AB \0CD" the last counted
    // byte is D, so nothing is trimmed at the end and the blank before the inner NUL survives as
    // "AB ".
    const Caso casos[] = {
        {"  AB C    ", 10, "AB C"},
        {"          ", 10, ""},
        {std::string(6, '\0'), 6, ""},
        {"ABC", 0, ""},
        {"ABC", -4, ""},
        {std::string("AB \0CD", 6), 6, "AB "},
        {std::string("\0\0 X ", 5), 5, "X"},
        {"\tA  ", 4, "\tA"},
        {"  A B  ", 4, "A"},  // only the first 4 bytes count
        {"XYZ", 3, "XYZ"},
    };
    for (const Caso &c : casos) {
        char destino[32];
        memset(destino, '#', sizeof destino);
        EXPECT_EQ(CopiarSemBrancos(c.campo.data(), c.tamanho, destino), destino);
        EXPECT_STREQ(destino, c.esperado) << '"' << c.campo << "\" " << c.tamanho;
    }
}

TEST(HexaParaBytes, CountsWholeBytesAndNeverWritesPastMaximo) {
    struct Caso {
        const char *hexa;
        int caracteres;
        int maximo;
        int produzidos;
        std::vector<int> saida;  // the bytes after the call, -1 = untouched
    };
    // Two digits make one counted byte. A lone high digit is still stored, with a low half of
    // zero, but not counted: "abc" writes AB C0 and returns 1, and "1G" writes 10 and returns 0. A
    // bad digit in the high position, as in "12G4", writes nothing for that byte.
    const Caso casos[] = {
        {"0aFf", 4, 2, 2, {0x0A, 0xFF, -1}},
        {"abc", 3, 2, 1, {0xAB, 0xC0, -1}},
        {"12G4", 4, 2, 1, {0x12, -1}},
        {"1G", 2, 2, 0, {0x10, -1}},
        {"12", 10, 4, 1, {0x12, -1}},  // stops at the NUL
        {"123456", 6, 2, 2, {0x12, 0x34, -1}},
        {"123456", 3, 2, 1, {0x12, 0x30, -1}},
        {"1234", 4, 0, 0, {-1}},
        {"1234", 4, -1, 0, {-1}},
        {"1234", 0, 2, 0, {-1}},
    };
    for (const Caso &c : casos) {
        unsigned char saida[8];
        memset(saida, 0x77, sizeof saida);
        EXPECT_EQ(HexaParaBytes(c.hexa, c.caracteres, saida, c.maximo), c.produzidos) << c.hexa;
        for (size_t i = 0; i < c.saida.size(); i++)
            EXPECT_EQ(saida[i], c.saida[i] < 0 ? 0x77 : c.saida[i]) << c.hexa << " byte " << i;
    }
    const char *impressao = "0123456789abcdefABCDEF0123456789abcdef01";
    // The array has one byte more than the 20 that 40 digits produce, so the marker in the last
    // one shows whether the limit was passed.
    unsigned char saida[21];
    saida[20] = 0x55;
    EXPECT_EQ(HexaParaBytes(impressao, 40, saida, 20), 20);
    EXPECT_EQ(saida[19], 0x01);
    EXPECT_EQ(saida[20], 0x55);
}

TEST(SepararCampo, KeepsEmptyFields) {
    struct Caso {
        const char *texto;
        const char *delimitadores;
        std::vector<std::string> campos;
    };
    const Caso casos[] = {
        {"a,,b", ",", {"a", "", "b"}},
        {"a.", ".", {"a", ""}},
        {"1.2,3.4", ".,", {"1", "2", "3", "4"}},
        {"abc", ",", {"abc"}},
        {"", ",", {""}},
        {",", ",", {"", ""}},
    };
    for (const Caso &c : casos) {
        std::string copia = c.texto;
        char *proximo = nullptr;
        std::vector<std::string> campos;
        // The first call receives the text and the later ones null, with the position kept in
        // proximo. A delimiter at the end still yields one more empty field before the null that
        // ends the loop, so "a." gives two fields.
        for (char *campo = SepararCampo(&copia[0], c.delimitadores, &proximo); campo;
             campo = SepararCampo(nullptr, c.delimitadores, &proximo))
            campos.push_back(campo);
        EXPECT_EQ(campos, c.campos) << c.texto;
    }
    char *proximo = nullptr;
    // With no text and no saved position there is nothing to split, so the result is null at once.
    EXPECT_EQ(SepararCampo(nullptr, ",", &proximo), nullptr);
}

TEST(VerificarDigitos, CpfAndCnpj) {
    struct Caso {
        bool cnpj;
        const char *documento;
        int retorno;
        const char *msg;
    };
    // Worked example for 529982247: weights 10 down to 2 add up to 295, which leaves 9 modulo 11,
    // so the first digit is 11 - 9 = 2. With that 2 included, weights 11 to 2 give 347, remainder
    // 6, second digit 5. A wrong first digit is reported alone, without a word on the second.
    const Caso casos[] = {
        {false, "52998224725", 0, ""},
        {false, "00000000000", 0, ""},  // remainders of 0 give the digit 0
        {false, "11144477735", 0, ""},
        {false, "52998224735", -1, "O d\xedgito verificador 1 n\xe3o confere! Tem valor 3 mas deveria ter 2."},
        {false, "52998224726", -1, "O d\xedgito verificador 2 n\xe3o confere! Tem valor 6 mas deveria ter 5."},
        {true, "11222333000181", 0, ""},
        {true, "11222333000191", -1, "O d\xedgito verificador 1 n\xe3o confere! Tem valor 9 mas deveria ter 8."},
        {true, "11222333000182", -1, "O d\xedgito verificador 2 n\xe3o confere! Tem valor 2 mas deveria ter 1."},
        // Too short to hold its digits: refused without reading past the text.
        {false, "529982", -1, "Documento inv\xe1lido! Deveria ter 11 d\xedgitos."},
        {true, "", -1, "Documento inv\xe1lido! Deveria ter 14 d\xedgitos."},
    };
    for (const Caso &c : casos) {
        char msg[128] = "";
        int r = c.cnpj ? VerificarDigitosCNPJ(c.documento, msg, sizeof msg)
                       : VerificarDigitosCPF(c.documento, msg, sizeof msg);
        EXPECT_EQ(r, c.retorno) << c.documento;
        EXPECT_STREQ(msg, c.msg) << c.documento;
    }
    // Twelve bytes hold 11 characters and the NUL, so the message is cut in the middle of a word
    // while the return value stays -1.
    char msg[12];
    EXPECT_EQ(VerificarDigitosCPF("52998224735", msg, sizeof msg), -1);
    EXPECT_STREQ(msg, "O d\xedgito ve");
    EXPECT_EQ(VerificarDigitosCPF(nullptr, msg, sizeof msg), -1);
}

TEST(TestarVersaoParametros, ComparesFieldByField) {
    struct Caso {
        const char *versao;
        int retorno;
    };
    // The result is 1 when the numbers passed in are higher than the text's, -1 when they are
    // lower. Fields compare as numbers, so 5.8.10 is above 5.8.2. A missing or empty field counts
    // as 0, which makes "5.8" older than 5.8.2, and fields after the third are ignored.
    const Caso casos[] = {
        {"5.8.2", 0}, {"5.8.10", -1}, {"5.7.9", 1}, {"5.8", 1}, {"6", -1},
        {"5.8.2.9", 0}, {" 5. +8.2x", 0}, {"-1.0.0", 1}, {"", 1}, {"5..2", 1},
        {"5.8.2.1.7.3", 0},
    };
    for (const Caso &c : casos) {
        std::string copia = c.versao;
        EXPECT_EQ(TestarVersaoParametros(5, 8, 2, &copia[0]), c.retorno) << c.versao;
        // The text is split in place at every dot.
        std::string partida = c.versao;
        for (char &ch : partida)
            if (ch == '.') ch = '\0';
        // Comparing whole std::string objects sees past the inserted NULs. It holds even where an
        // early field settles the result, as in "5.7.9".
        EXPECT_EQ(copia, partida) << c.versao;
    }
    // A null text compares as version 0.0.0.
    EXPECT_EQ(TestarVersaoParametros(0, 0, 0, nullptr), 0);
    EXPECT_EQ(TestarVersaoParametros(0, 0, 1, nullptr), 1);
}

TEST(ConverterCampoNumerico, ReadsTheCountedBytes) {
    struct Caso {
        const char *campo;
        int tamanho;
        int valor;
    };
    // The count decides where the field ends, so "123456789" with 4 gives 1234. Values beyond the
    // int range stop at its nearest limit instead of wrapping.
    const Caso casos[] = {
        {"000001234", 9, 1234}, {"123456789", 4, 1234}, {"  -42xyz", 8, -42}, {"abc", 3, 0},
        {"77", 0, 0},           {"77", -5, 0},          {"99999999999", 11, 2147483647},
        {"-99999999999", 12, -2147483647 - 1},
    };
    for (const Caso &c : casos) EXPECT_EQ(ConverterCampoNumerico(c.campo, c.tamanho), c.valor) << c.campo;
    std::string longo(150, '1');
    EXPECT_EQ(ConverterCampoNumerico(longo.data(), 150), 2147483647);  // at most 99 bytes read
}

TEST(ObterPartesCaminho, NameAndFolderCutToFit) {
    struct Caso {
        const char *caminho;
        int tamanho;
        const char *nome;
        const char *diretorio;
    };
    // The last backslash separates the parts and belongs to neither. Room 5 keeps four characters
    // of each: "midi" and "c:\t".
    const Caso casos[] = {
        {"c:\\temp\\midia.zuv", 64, "midia.zuv", "c:\\temp"},
        {"midia.zuv", 64, "midia.zuv", ""},
        {"c:\\temp\\", 64, "", "c:\\temp"},
        {"\\raiz", 64, "raiz", ""},
        {"c:\\temp\\midia.zuv", 5, "midi", "c:\\t"},
        {"abc", 1, "", ""},
    };
    for (const Caso &c : casos) {
        char saida[64];
        EXPECT_EQ(ObterNomeArquivo(c.caminho, saida, c.tamanho), saida);
        EXPECT_STREQ(saida, c.nome) << c.caminho;
        EXPECT_EQ(ObterDiretorioArquivo(c.caminho, saida, c.tamanho), saida);
        EXPECT_STREQ(saida, c.diretorio) << c.caminho;
    }
    char saida[4] = "xyz";
    EXPECT_EQ(ObterNomeArquivo("a\\b", saida, 0), nullptr);
    EXPECT_EQ(ObterDiretorioArquivo("a\\b", saida, 0), nullptr);
    EXPECT_STREQ(saida, "xyz");
}

TEST(AlocarCopiar, ReplacesTheHeapText) {
    char *texto = nullptr;
    AlocarCopiar(&texto, "primeiro");
    ASSERT_NE(texto, nullptr);
    EXPECT_STREQ(texto, "primeiro");
    AlocarCopiar(&texto, "segundo");
    EXPECT_STREQ(texto, "segundo");
    // Empty text and null both leave the pointer null instead of an empty allocation, so nothing
    // remains to be freed at the end.
    AlocarCopiar(&texto, "");
    EXPECT_EQ(texto, nullptr);
    AlocarCopiar(&texto, "x");
    AlocarCopiar(&texto, nullptr);
    EXPECT_EQ(texto, nullptr);
}

TEST(TemposNumericos, FileTimeAndLocalDate) {
    struct Caso {
        uint64_t fileTime;
        int64_t segundos;
    };
    // The input counts 100 ns units from 1601. Fractions are dropped toward zero: 1.9999999
    // seconds after 1970 gives 1, and the same span before it gives -1, not -2. The largest value
    // needs unsigned arithmetic, as it does not fit a signed 64-bit integer.
    const Caso casos[] = {
        {116444736000000000ULL, 0},
        {116444736000000000ULL + 19999999, 1},
        {116444736000000000ULL - 19999999, -1},
        {116444736000000000ULL + 17000000000000000ULL, 1700000000},
        {0, -11644473600},
        {0xFFFFFFFFFFFFFFFFULL, 1833029933770LL},
    };
    for (const Caso &c : casos)
        EXPECT_EQ(FileTimeParaSegundos((uint32_t)(c.fileTime >> 32), (uint32_t)c.fileTime), c.segundos)
            << c.fileTime;

    const char *fuso = getenv("TZ");
    // The text is copied before setenv runs, because the pointer from getenv may no longer be
    // valid afterwards. Later, fuso is only tested for null, to tell an unset TZ from an empty
    // one.
    std::string antigo = fuso ? fuso : "";
    setenv("TZ", "UTC0", 1);
    tzset();
    // Zero stays 0 rather than becoming the date 1970-01-01. Other times read as day, month,
    // two-digit year, hour, minute, second, and a leading zero of the day vanishes: 010100000000
    // is 10100000000.
    EXPECT_EQ(DataHoraNumerica(0), 0);
    EXPECT_EQ(DataHoraNumerica(1700000000), 141123221320LL);  // 2023-11-14 22:13:20
    EXPECT_EQ(DataHoraNumerica(946684800), 10100000000LL);    // 2000-01-01 00:00:00
    // BRT3 lies three hours behind UTC, so 22:13:20 becomes 19:13:20.
    setenv("TZ", "BRT3", 1);
    tzset();
    EXPECT_EQ(DataHoraNumerica(1700000000), 141123191320LL);
    if (fuso) setenv("TZ", antigo.c_str(), 1);
    else unsetenv("TZ");
    tzset();
}
