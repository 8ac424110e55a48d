// The callbacks the archive builder gets: the password in force answered
// cut to the buffer, messages dropped, the comment text.
#include <gtest/gtest.h>

#include <stdio.h>
#include <string.h>

#include <string>

#include "media/generation.h"
#include "zip/zip_build.h"

namespace {

TEST(FuncoesZip, SenhaEmVigor) {
    // A password is cut at 20 characters even where the buffer has room for 81, while a buffer of
    // 4 takes three characters and the terminator. Blanks alone count as no password, but blanks
    // around other text are kept.
    struct {
        const char *senha;
        int tamanho;
        const char *resposta;
    } casos[] = {
        {"segredo", 81, "segredo"},
        {"senha-de-vinte-e-cinco-ch", 81, "senha-de-vinte-e-cin"},
        {"segredo", 4, "seg"},
        {"   ", 81, ""},
        {nullptr, 81, ""},
        {" com branco ", 81, " com branco "},
    };
    for (const auto &k : casos) {
        DefinirSenhaEmVigor(k.senha);
        char buffer[81];
        // With no zero byte left in the buffer, the comparison passes only if the callback
        // terminates its own answer, the empty ones included.
        memset(buffer, 'x', sizeof buffer);
        EXPECT_EQ(0, ObterSenhaZip(buffer, k.tamanho, "Enter password: ", "a.zip"));
        EXPECT_STREQ(buffer, k.resposta) << (k.senha ? k.senha : "(null)");
    }
    // The password outlives the call that set it, so it is cleared for later tests.
    DefinirSenhaEmVigor(nullptr);
}

TEST(FuncoesZip, MensagensEComentario) {
    char texto[] = "  adding: a.txt";
    EXPECT_EQ(IgnorarMensagemZip(texto, 15), 15);
    snprintf(VersaoDll1, sizeof VersaoDll1, "5");
    snprintf(VersaoDll2, sizeof VersaoDll2, "8");
    snprintf(VersaoDll3, sizeof VersaoDll3, "2");
    char comentario[TamComentarioZip];
    EXPECT_EQ(1, GerarComentarioZip(comentario));
    int d, m, a, h, mi, s;
    char fim[8] = "";
    // Six numbers and the tail make 7. %7c adds no terminator, so fim starts zeroed and its eighth
    // byte stays zero.
    EXPECT_EQ(7, sscanf(comentario, "Vormelio vers\xe3o 5.8.2 Gerado em %2d/%2d/%4d %2d:%2d:%2d%7c", &d, &m,
                        &a, &h, &mi, &s, fim))
        << comentario;
    EXPECT_STREQ(fim, ".\n");
    // %2d also accepts one digit; the length is what shows the fields are zero-padded.
    EXPECT_EQ(strlen(comentario), strlen("Vormelio vers\xe3o 5.8.2 Gerado em 26/12/2026 06:00:00.\n"));

    ASSERT_EQ(0, InstalarFuncoesZip());
    ASSERT_NE(lpZipUserFunctions, nullptr);
    EXPECT_EQ(lpZipUserFunctions->password, ObterSenhaZip);
    EXPECT_EQ(lpZipUserFunctions->print, IgnorarMensagemZip);
    EXPECT_EQ(lpZipUserFunctions->comment, GerarComentarioZip);
    EXPECT_EQ(lpZipUserFunctions->split, nullptr);
    LiberarFuncoesZip();
    EXPECT_EQ(lpZipUserFunctions, nullptr);
    // Releasing again with nothing installed must do no harm.
    LiberarFuncoesZip();
}

}  // namespace
