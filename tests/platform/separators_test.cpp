// The last separator of a path by the caller's rule, and a path that ends
// in one.
#include <gtest/gtest.h>

#include "platform/paths.h"

namespace {

TEST(UltimoSeparador, TakesTheCallersRule) {
    const struct {
        const char *caminho;
        const char *regra;
        int posicao;  // -1: none
    } casos[] = {
        {"c:\\pasta\\sub/arquivo.zuv", "\\/", 12},
        {"c:\\pasta/sub\\arquivo.zuv", "\\/", 12},
        {"c:\\pasta\\sub/arquivo.zuv", "\\", 8},
        {"/tmp/a\\b", "/", 4},
        {"c:arquivo.zuv", "\\/", -1},
        {"c:arquivo.zuv", ":", 1},
        {"arquivo", "\\/", -1},
        {"", "\\/", -1},
        {"pasta\\", "\\/", 5},
    };
    for (const auto &c : casos) {
        const char *achado = UltimoSeparador(c.caminho, c.regra);
        // Turns the pointer into an index, with -1 for null. In "c:\pasta\sub/arquivo.zuv" the
        // slash is at 12, and a rule of backslash alone falls back to 8.
        EXPECT_EQ(achado ? (int)(achado - c.caminho) : -1, c.posicao) << c.caminho << " by " << c.regra;
    }
    // A writable path gives a writable result that points into the same array, so the terminator
    // put at index 3 cuts the path itself.
    char editavel[] = "a\\b/c";
    char *barra = UltimoSeparador(editavel, "\\/");
    ASSERT_NE(barra, nullptr);
    *barra = '\0';
    EXPECT_STREQ(editavel, "a\\b");
}

TEST(TerminaEmSeparador, OnlyATrailingSeparator) {
    EXPECT_TRUE(TerminaEmSeparador("pasta/", "/\\"));
    EXPECT_TRUE(TerminaEmSeparador("pasta\\sub\\", "/\\"));
    EXPECT_FALSE(TerminaEmSeparador("pasta/arquivo", "/\\"));
    EXPECT_FALSE(TerminaEmSeparador("", "/\\"));
    // A backslash at the end does not count when the rule names only the slash.
    EXPECT_FALSE(TerminaEmSeparador("pasta\\", "/"));
}

}  // namespace
