// The free-room check: the folder asked about, too little room, and a query
// that fails, which only leaves its message.
#include <gtest/gtest.h>

#include <stdint.h>

#include <string>

#include "media/generation.h"
#include "generation_support.h"
#include "support/fixtures.h"

namespace {

TEST(ConferirEspacoLivre, PastaDoArquivo) {
    PastaTemporaria pasta;
    const int64_t muito = INT64_MAX / 2;
    struct {
        std::string arquivo;
        int64_t necessario;
        int resultado;
        std::string mensagem;   // start of the message; empty: none
    } casos[] = {
        {pasta / "m.zuv", 1, 0, ""},
        {FormaWindows(pasta.caminho) + "\\m.zuv", 1, 0, ""},
        {"m.zuv", 1, 0, ""},          // the current folder
        {"c:m.zuv", 1, 0, ""},        // the drive's root
        {pasta / "m.zuv", muito, 1,
         "Faltou espa\xe7o livre de " + std::to_string(muito) + " bytes para gravar o arquivo " + pasta / "m.zuv" + "!"},
        {pasta / "falta/m.zuv", muito, 0,
         "N\xe3o conseguiu obter espa\xe7o livre em disco (" + pasta / "falta/m.zuv" + ")!\n"},
    };
    for (const auto &k : casos) {
        SCOPED_TRACE(k.arquivo);
        char msg[600] = "";
        EXPECT_EQ(ConferirEspacoLivre(k.arquivo.c_str(), k.necessario, msg, sizeof msg), k.resultado);
        EXPECT_EQ(std::string(msg).substr(0, k.mensagem.size()), k.mensagem);
        if (k.mensagem.empty()) {
            EXPECT_STREQ(msg, "");
        }
    }
}

}  // namespace
