// Without a password the output is the temporary archive itself, given the
// output's name: it needs room for one archive, not two.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <random>
#include <string>

#include "generation_support.h"
#include "support/fixtures.h"

namespace {

TEST(ArquivoSimples, FitsOnAFileSystemOnlyALittleLargerThanIt) {
    SistemaPequeno sistema(2 * 1024 * 1024);
    if (!sistema.montado) GTEST_SKIP() << sistema.motivo;
    PastaTemporaria entrada;
    // 1.2 MB that do not deflate: the archive is about as large.
    std::mt19937 gerador(14);
    std::string bytes(1200 * 1024, '\0');
    for (char &b : bytes) b = (char)gerador();
    EscreverArquivoInteiro(entrada / "dados.bin", bytes);
    const std::string lista = entrada / "dados.bin" + ",bin";
    mode_t antes = umask(027);
    Geracao g;
    g.lista = lista.c_str();
    g.saida = sistema / "saida.zip";
    g.senha = "";
    int r = g.Executar();
    umask(antes);
    ASSERT_EQ(0, r) << g.msg;
    std::string arquivo = LerArquivoInteiro(g.saida);
    EXPECT_GT(arquivo.size(), bytes.size());
    EXPECT_EQ(0, arquivo.compare(0, 4, "PK\x03\x04", 4));
    EXPECT_EQ(ConteudoPasta(sistema.pasta), std::vector<std::string>{"saida.zip"});
    // The permissions of a file the caller creates.
    struct stat st;
    ASSERT_EQ(0, stat(g.saida.c_str(), &st));
    EXPECT_EQ(0640u, st.st_mode & 0777);
    if (PEER_UNZIP[0]) {
        EXPECT_EQ(0, ExecutarComando(std::string(PEER_UNZIP) + " -tq " + g.saida + " >/dev/null"));
    }
}

}  // namespace
