// The option parser and the line-field reader kept for the host's tools.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/options.h"

namespace {

// What one getopt call left behind. temArgumento tells a null optarg from an empty one, since both
// are stored as an empty string.
struct Passo {
    int retorno;
    bool temArgumento;
    std::string argumento;
    int optind;
};

// Takes the arguments by value because argv needs writable strings; its pointers lead into them,
// so the vector must not change while argv is in use.
std::vector<Passo> Analisar(std::vector<std::string> argumentos, const char *opcoes) {
    std::vector<char *> argv;
    for (std::string &a : argumentos) argv.push_back(&a[0]);
    argv.push_back(nullptr);
    // The parser keeps its place in globals, including the position inside a group such as -ab, so
    // each run has to reset them or it would start where the last one stopped.
    vormelio::optind = 1;
    vormelio::posicaoOpcao = 1;
    vormelio::opterr = 0;
    vormelio::optarg = nullptr;
    std::vector<Passo> passos;
    // The bound ends the loop even if the parser never returned -1.
    for (int i = 0; i < 20; i++) {
        int r = vormelio::getopt((int)argumentos.size(), argv.data(), opcoes);
        const char *arg = vormelio::optarg;
        passos.push_back({r, arg != nullptr, arg ? arg : "", vormelio::optind});
        if (r == -1) break;
    }
    return passos;
}

}  // namespace

TEST(Getopt, ParsesLettersArgumentsAndTheEnd) {
    struct Caso {
        std::vector<std::string> argv;
        const char *opcoes;
        std::vector<std::pair<int, std::string>> esperado;  // letter, argument ("-" = none)
        int optindFinal;
    };
    // An illegal letter and a missing argument both return 0. A lone "-" ends parsing without
    // being consumed, leaving optind at 1, whereas "--" is consumed, leaving it at 2.
    const Caso casos[] = {
        {{"p", "-ab", "-c", "val", "arq"}, "abc:", {{'a', "-"}, {'b', "-"}, {'c', "val"}, {-1, "-"}}, 4},
        {{"p", "-cval", "-a"}, "ac:", {{'c', "val"}, {'a', "-"}, {-1, "-"}}, 3},
        {{"p", "-x", "-a"}, "a", {{0, "-"}, {'a', "-"}, {-1, "-"}}, 3},  // illegal letter
        {{"p", "-?"}, "a", {{'?', "-"}, {-1, "-"}}, 2},
        {{"p", "-:"}, "a:", {{0, "-"}, {-1, "-"}}, 2},
        {{"p", "-c"}, "c:", {{0, "-"}, {-1, "-"}}, 2},  // missing argument
        {{"p", "--", "-a"}, "a", {{-1, "-"}}, 2},
        {{"p", "-"}, "a", {{-1, "-"}}, 1},
        {{"p", "arq", "-a"}, "a", {{-1, "-"}}, 1},
        {{"p", "+extra", "-a"}, "a", {{'+', "extra"}, {'a', "-"}, {-1, "-"}}, 3},
        {{"p"}, "a", {{-1, "-"}}, 1},
    };
    for (const Caso &c : casos) {
        std::vector<Passo> passos = Analisar(c.argv, c.opcoes);
        // Stops the test on a mismatch, since the loop indexes both lists by the same i.
        ASSERT_EQ(passos.size(), c.esperado.size()) << c.argv.back();
        for (size_t i = 0; i < passos.size(); i++) {
            EXPECT_EQ(passos[i].retorno, c.esperado[i].first) << c.argv.back() << " step " << i;
            if (c.esperado[i].second != "-") {
                // optarg must be null only after an ordinary letter; after 0, -1 or '?' its value
                // is not checked.
                EXPECT_EQ(passos[i].argumento, c.esperado[i].second) << c.argv.back();
            } else if (passos[i].retorno > 0 && passos[i].retorno != '?') {
                EXPECT_FALSE(passos[i].temArgumento) << c.argv.back() << " step " << i;
            }
        }
        EXPECT_EQ(passos.back().optind, c.optindFinal) << c.argv.back();
    }
}

TEST(ObterCampo, BlankSeparatedAndQuotedFields) {
    struct Caso {
        const char *linha;
        int tamanho;
        std::vector<std::string> campos;  // fields read until the cursor stands on the NUL
    };
    // Each blank ends one field, so two in a row enclose an empty one. A size of 4 keeps three
    // characters and the NUL.
    const Caso casos[] = {
        {"abc def", 16, {"abc", "def"}},
        {"\"um dois\" tres", 16, {"um dois", "tres"}},
        {"a  b", 16, {"a", "", "b"}},
        {"\"sem fim", 16, {"sem fim"}},
        {"\"\" x", 16, {"", "x"}},
        {"x\ny", 16, {"x\ny"}},
        {"\ny", 16, {"", "y"}},
        // A field cut to fit: the cursor still passes the whole field.
        {"abcdef gh", 4, {"abc", "gh"}},
        {"\"abcdef\" gh", 4, {"abc", "gh"}},
    };
    for (const Caso &c : casos) {
        std::string linha = c.linha;
        char *cursor = &linha[0];
        std::vector<std::string> campos;
        for (int i = 0; i < 10 && *cursor; i++) {
            char saida[16];
            vormelio::obter_campo(&cursor, saida, c.tamanho);
            campos.push_back(saida);
            // The cursor may stand on the NUL but not beyond it, or the loop condition would read
            // outside the line.
            ASSERT_LE(cursor, &linha[0] + linha.size());
        }
        EXPECT_EQ(campos, c.campos) << c.linha;
    }
    // The loop above makes no call on an empty line, so that case is checked here: the output is
    // emptied and the cursor stays put.
    std::string vazio;
    char *cursor = &vazio[0];
    char saida[4] = "xyz";
    vormelio::obter_campo(&cursor, saida, sizeof saida);
    EXPECT_STREQ(saida, "");
    EXPECT_EQ(cursor, &vazio[0]);
}
