// Comparison of version texts: VerificarVersao.
#include <gtest/gtest.h>

#include "common/version_compare.h"

#include <string>

namespace {

TEST(ComparacaoVersao, PrimeirasTresPartesDecidem) {
    const struct {
        const char *a, *b;
        int resultado;
    } casos[] = {
        {"5.8.2", "5.8.2", 0},
        {"5.8.3", "5.8.2", 1},
        {"5.8.2", "5.9.0", -1},
        {"6", "5.99.99", 1},
        {"5.8", "5.8.0", 0},          // a missing part counts 0
        {"5,8,2", "5.8.2", 0},        // ',' separates too
        {"5..8.2", "5.8.2", 0},       // empty parts are skipped
        {".5.8.2", "5.8.2", 0},
        {"5.8.2.9", "5.8.2.1", 0},    // parts after the third are ignored
        {"10.0.0", "9.0.0", 1},       // numbers, not text
        {"5.8a.2", "5.8.2", 0},       // leading digits only
        {"x.y.z", "0.0.0", 0},
        {" 7.1.0", "7.1.0", 0},       // leading blanks as atoi skips them
        {"-1.0.0", "0.0.0", -1},
        {"", "0", 0},
        {nullptr, "0.0.1", -1},
        {"99999999999.0.0", "2147483647.0.0", 0},  // beyond int: the largest int
    };
    for (const auto &caso : casos) {
        EXPECT_EQ(caso.resultado, VerificarVersao(caso.a, caso.b))
            << (caso.a ? caso.a : "(null)") << " vs " << caso.b;
        EXPECT_EQ(-caso.resultado, VerificarVersao(caso.b, caso.a));
    }
}

TEST(ComparacaoVersao, TextoLongoTrabalhaNumaCopiaLimitada) {
    // Only the first 999 characters count: the digits beyond them do not.
    std::string longo = "1.2." + std::string(995, '0') + "7";
    EXPECT_EQ(0, VerificarVersao(longo.c_str(), "1.2.0"));
    std::string curto = "1.2." + std::string(994, '0') + "7";
    EXPECT_EQ(1, VerificarVersao(curto.c_str(), "1.2.0"));
}

}  // namespace
