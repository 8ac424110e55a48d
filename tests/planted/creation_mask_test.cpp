// The file-creation mask is the host's: while the library makes files, a
// host thread that creates its own under umask 077 never gets one that
// group or others may read.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>

#include "Vormelio.h"
#include "support/fixtures.h"

namespace {

// The pointer is good only while the string lives; a temporary passed here lasts until the end of
// the full call expression.
char *P(const std::string &s) { return const_cast<char *>(s.c_str()); }
char *P(const char *s) { return const_cast<char *>(s); }

// The mask belongs to the whole process, so a change made by the library on one thread would show
// in files created on another. One thread creates files without pause while the main thread
// extracts and copies.
TEST(MascaraDoHospedeiro, NeverChangedWhileTheLibraryMakesFiles) {
    PastaTemporaria pasta;
    // Many small members: every file the library makes is a chance to
    // catch a mask changed for a moment.
    const std::string entrada = pasta / "a.txt", midia = pasta / "m.zuv", extraidos = pasta / "x";
    std::string lista;
    for (int i = 0; i < 60; i++) {
        std::string nome = pasta / ("m" + std::to_string(i) + ".txt");
        EscreverArquivoInteiro(nome, std::string(100 + i, 'a'));
        lista += nome + ",txt;";
    }
    EscreverArquivoInteiro(entrada, std::string(20000, 'a'));
    mkdir(extraidos.c_str(), 0700);
    mode_t antes = umask(077);
    char msg[2000] = "";
    ASSERT_EQ(0, VormelioEx(P(lista), P(midia), nullptr, P("CL_PADRAO"), P("NFE"), P("Notas"),
                            P("chave"), P("1"), P("01"), P("02"), P("03"), P("SP"), nullptr, P("segredo"),
                            msg, sizeof msg))
        << msg;

    std::atomic<bool> parar{false};
    std::atomic<int> criados{0}, abertos{0};
    const std::string hospedeiro = pasta / "hospedeiro";
    mkdir(hospedeiro.c_str(), 0700);
    std::thread host([&] {
        for (int i = 0; !parar; i++) {
            std::string nome = hospedeiro + "/" + std::to_string(i % 64);
            // The old file must go first: O_EXCL then ensures a new one, whose mode comes from the
            // mask in force at that moment.
            unlink(nome.c_str());
            int d = open(nome.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
            if (d < 0) continue;
            struct stat st;
            // 0666 under mask 077 gives 0600, so a group or other bit means that the mask was
            // different.
            if (fstat(d, &st) == 0 && (st.st_mode & 077)) abertos++;
            close(d);
            criados++;
        }
    });
    for (int i = 0; i < 15; i++) {
        int tamanho = 0;
        VormelioLong r = DescompactaMidiaZuvEx(P(midia), P(extraidos), nullptr, nullptr, nullptr, P("segredo"),
                                               0, nullptr, &tamanho, nullptr, nullptr, nullptr, nullptr,
                                               nullptr, nullptr, nullptr, nullptr, 0, msg, sizeof msg);
        EXPECT_EQ(0, r) << msg;
        char copia[64];
        snprintf(copia, sizeof copia, "/c%d.txt", i % 4);
        CopiarArquivo(P(entrada), P(pasta.caminho + copia), 0, msg, sizeof msg);
    }
    // The thread must end before the old mask returns, or its last files could be counted as open
    // ones.
    parar = true;
    host.join();
    umask(antes);
    // Without a file created, the zero expected next would prove nothing.
    EXPECT_GT(criados.load(), 0);
    EXPECT_EQ(0, abertos.load()) << "of " << criados.load() << " host files";
    struct stat st;
    ASSERT_EQ(0, stat((extraidos + "/m7.txt").c_str(), &st));
    EXPECT_EQ(0600u, st.st_mode & 0777);
}

}  // namespace
