// Files are per thread: a thread that ends with its line file or record
// files still open leaves no descriptor behind, and another thread's open
// files are not touched by it.
#include <gtest/gtest.h>

#include <Vormelio.h>
#include <dirent.h>
#include <limits.h>
#include <unistd.h>

#include <string>
#include <thread>

#include "support/fixtures.h"

namespace {

// How many of the process's descriptors name a file of the folder.
int DescritoresEm(const std::string &pasta) {
    int n = 0;
    DIR *d = opendir("/proc/self/fd");
    for (dirent *e; d && (e = readdir(d)) != nullptr;) {
        char alvo[PATH_MAX];
        ssize_t t = readlinkat(dirfd(d), e->d_name, alvo, sizeof alvo - 1);
        if (t <= 0) continue;
        alvo[t] = '\0';
        if (std::string(alvo).rfind(pasta + "/", 0) == 0) n++;
    }
    if (d) closedir(d);
    return n;
}

char *T(const std::string &s) { return const_cast<char *>(s.c_str()); }

TEST(FimDaThread, FilesLeftOpenAreClosedWhenTheThreadEnds) {
    PastaTemporaria pasta;
    char real[PATH_MAX];
    ASSERT_NE(realpath(pasta.caminho.c_str(), real), nullptr);
    EscreverArquivoInteiro(pasta / "linhas.txt", "um\r\ndois\r\n");
    char msg[500] = "";
    // This thread's own files stay open throughout.
    ASSERT_EQ(0, CriarArquivoEncripto(T(pasta / "principal.dat"), msg, sizeof msg)) << msg;
    ASSERT_EQ(0, GravarArquivoEncripto(T("linha principal"), msg, sizeof msg)) << msg;

    for (int volta = 0; volta < 3; volta++) {
        std::thread([&] {
            char texto[500] = "", linha[100];
            int lidos = 0;
            EXPECT_EQ(0, CriarArquivoEncripto(T(pasta / "r.dat"), texto, sizeof texto)) << texto;
            EXPECT_EQ(0, GravarArquivoEncripto(T("registro"), texto, sizeof texto)) << texto;
            EXPECT_EQ(0, AbrirArquivoCripto(T(pasta / "principal.dat"), texto, sizeof texto)) << texto;
            EXPECT_EQ(0, AbrirArquivoBinario(T(pasta / "linhas.txt"), texto, sizeof texto)) << texto;
            EXPECT_EQ(1, LerRegistroArquivo(linha, sizeof linha, texto, sizeof texto, &lidos));
            EXPECT_EQ(4, DescritoresEm(real));
        }).join();
        EXPECT_EQ(1, DescritoresEm(real)) << "round " << volta;
    }
    ASSERT_EQ(0, GravarArquivoEncripto(T("ainda aberto"), msg, sizeof msg)) << msg;
    FecharArquivoEncripto();
    EXPECT_EQ(0, DescritoresEm(real));
}

}  // namespace
