// The free-room check: the folder asked about, too little room, and a query
// that fails, which only leaves its message.
#include <gtest/gtest.h>

#include <stdint.h>
#include <sys/mount.h>
#include <unistd.h>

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
        {"c:m.zuv", 1, 0, ""},        // the drive's current folder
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

// A name without a folder, or with a drive alone, is asked about on the
// volume of the current folder, where the file is written.
TEST(ConferirEspacoLivre, PastaAtual) {
    PastaTemporaria ponto;
    if (geteuid() != 0 || mount("tmpfs", ponto.caminho.c_str(), "tmpfs", 0, "size=256k") != 0)
        GTEST_SKIP() << "cannot mount a small file system here";
    char anterior[4096];
    ASSERT_NE(getcwd(anterior, sizeof anterior), nullptr);
    ASSERT_EQ(0, chdir(ponto.caminho.c_str()));
    for (const char *arquivo : {"m.zuv", "c:m.zuv"}) {
        char msg[600] = "";
        EXPECT_EQ(ConferirEspacoLivre(arquivo, 1024 * 1024, msg, sizeof msg), 1) << arquivo;
        EXPECT_EQ(std::string(msg), std::string("Faltou espa\xe7o livre de 1048576 bytes para gravar o arquivo ") +
                                        arquivo + "!");
    }
    EXPECT_EQ(0, chdir(anterior));
    umount(ponto.caminho.c_str());
}

}  // namespace

