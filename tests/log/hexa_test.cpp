// Hexadecimal dumps: the rows of FormatarHexa and the dump line of GravarLogHexa.
#include "processo_novo.h"
#include "support/fixtures.h"

#include <Vormelio.h>

#include "log/log.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::string Brancos(int n) { return std::string((size_t)n, ' '); }

struct Dump {
    const char *nome;
    // A string with its own length, since a dump must take any byte value, and the empty case has
    // no bytes at all.
    std::string dados;
    int tamanho;  // room of the output
    std::string esperado;
};

class FormatarHexaTeste : public ::testing::TestWithParam<Dump> {};

TEST_P(FormatarHexaTeste, RowsOf16BytesWithTheirCharacters) {
    const Dump &c = GetParam();
    // Eight spare bytes filled with '#' follow the room that FormatarHexa is told of, so a write
    // just past it changes a mark and not foreign memory.
    std::vector<char> saida((size_t)c.tamanho + 8, '#');
    FormatarHexa(saida.data(), c.tamanho, c.dados.data(), (int)c.dados.size());
    EXPECT_EQ(std::string(saida.data()), c.esperado);
    EXPECT_EQ(saida[(size_t)c.tamanho], '#');  // nothing written beyond the room
}

const std::string dezesseis = "0123456789abcdef";
// Sixteen groups of three characters, three blanks, sixteen characters and a line feed: 68 in all.
const std::string linhaDezesseis = "30 31 32 33 34 35 36 37 38 39 61 62 63 64 65 66    0123456789abcdef\n";

// Short rows are padded so the character column stays aligned: five bytes leave 11 * 3 blanks
// before it. Bytes 01, 7f and 80 show as dots. A room of 10 holds three groups, 9 characters, and
// the terminating null.
INSTANTIATE_TEST_SUITE_P(
    Log, FormatarHexaTeste,
    ::testing::Values(
        Dump{"no_bytes", "", 100, "\n"},
        Dump{"partial_row", std::string("A\x01\x7f\x80 ", 5), 100,
             "41 01 7f 80 20 " + Brancos(11 * 3) + "   A... " + Brancos(11) + "\n"},
        Dump{"full_row_ends_with_a_second_line_feed", dezesseis, 200, linhaDezesseis + "\n"},
        Dump{"second_row_indented", dezesseis + "~", 300,
             linhaDezesseis + Brancos(12) + "7e " + Brancos(15 * 3) + "   ~" + Brancos(15) + "\n"},
        Dump{"cut_to_the_room", dezesseis, 10, "30 31 32 "}),
    [](const ::testing::TestParamInfo<Dump> &i) { return std::string(i.param.nome); });

TEST(GravarLogHexa, LongBufferShowsItsEndsAroundTheSkip) {
    PastaTemporaria pasta;
    std::string dados;
    // A period of 251 is no multiple of the 16-byte row, so a dump taken from a wrong offset shows
    // different bytes. Offset 1244, for instance, holds 1244 % 251 = 240.
    for (int i = 0; i < 1500; i++) dados += (char)(i % 251);
    Execucao e = EmProcessoNovo(
        [&] {
            LigarLog(nullptr, 3);
            GravarLogHexa(3, dados.data(), 300);
            GravarLogHexa(3, dados.data(), (int)dados.size());
        },
        pasta.caminho.c_str());
    ASSERT_TRUE(e.terminou);
    std::vector<char> a(4000), b(4000), c(4000);
    FormatarHexa(a.data(), 4000, dados.data(), 300);
    FormatarHexa(b.data(), 4000, dados.data(), 256);
    FormatarHexa(c.data(), 4000, dados.data() + 1500 - 256, 256);
    // 300 bytes are dumped whole. Of 1500, the first and last 256 appear: 1500 - 512 = 988 are
    // skipped and the tail starts at 1500 - 256 = 1244. Both labels are 12 characters wide,
    // matching the indent of later rows.
    std::string esperado = "\nINICIO DO LOG nivel 3 em D\n\n<3> tam: 300\n    msg:    " + std::string(a.data()) +
                           "<3> tam: 1500\n    msg:    " + std::string(b.data()) +
                           "\n<<<<<<<<<<<<<<<<... saltando 988 bytes ... >>>>>>>>>>>>>>>>>>>>>>>>>\n\n\n"
                           "     1244:  " +
                           std::string(c.data());
    EXPECT_EQ(Normalizar(LerArquivoInteiro(ArquivoLogDe(pasta.caminho, "Vormelio", e.pid)), e.pid), esperado);
}

}  // namespace
