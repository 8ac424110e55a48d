// Exclusive creation never opens a name that exists; free room is reported
// for the volume of a folder.
#include <gtest/gtest.h>

#include <errno.h>
#include <unistd.h>

#include "platform/disk_space.h"
#include "platform/file_create.h"
#include "support/fixtures.h"

namespace {

TEST(CriarDescritorExclusivo, RecusaNomeExistente) {
    PastaTemporaria pasta;
    std::string caminho = pasta / "saida.zuv";
    int d = CriarDescritorExclusivo(caminho.c_str());
    ASSERT_GE(d, 0);
    ASSERT_EQ(write(d, "novo", 4), 4);
    close(d);
    EXPECT_EQ(CriarDescritorExclusivo(caminho.c_str()), -1);
    EXPECT_EQ(errno, EEXIST);
    EXPECT_EQ(LerArquivoInteiro(caminho), "novo");
    // A link that points nowhere is a name that exists too.
    std::string link = pasta / "link.zuv";
    ASSERT_EQ(0, symlink((pasta / "nada").c_str(), link.c_str()));
    EXPECT_EQ(CriarDescritorExclusivo(link.c_str()), -1);
    EXPECT_FALSE(ArquivoExiste(pasta / "nada"));
    // Windows-form paths.
    std::string janela = pasta.caminho + "\\outro.zuv";
    d = CriarDescritorExclusivo(janela.c_str());
    ASSERT_GE(d, 0);
    close(d);
    EXPECT_TRUE(ArquivoExiste(pasta / "outro.zuv"));
}

TEST(EspacoLivreDisco, PastaExistenteOuNao) {
    PastaTemporaria pasta;
    int64_t livres = -1;
    EXPECT_EQ(0, EspacoLivreDisco(pasta.caminho.c_str(), &livres));
    EXPECT_GT(livres, 0);
    EXPECT_EQ(-1, EspacoLivreDisco((pasta / "falta").c_str(), &livres));
    EXPECT_EQ(errno, ENOENT);
}

}  // namespace
