// Platform services of the log: path conversion, the temporary folder,
// text-mode writes, and the mutex created once under a race.
#include "support/fixtures.h"

#include "platform/mutex.h"
#include "platform/paths.h"
#include "platform/descriptor_files.h"
#include "platform/file_status.h"
#include "platform/text_files.h"

#include <gtest/gtest.h>

#include <pthread.h>
#include <stdlib.h>

#include <string>
#include <thread>
#include <vector>

namespace {

// Mutexes live until the process ends; the tests keep theirs reachable.
std::vector<MutexSistema *> &mutexesDoProcesso = *new std::vector<MutexSistema *>;

// One conversion case. tamanho is the size told to the function, while the test's real buffer
// stays at 64 bytes, so a small value tries the limit without a small array.
struct Caminho {
    const char *windows;
    size_t tamanho;
    int resultado;
    const char *sistema;
};

class CaminhoSistemaTeste : public ::testing::TestWithParam<Caminho> {};

TEST_P(CaminhoSistemaTeste, BackslashesBecomeSlashesAndTheDriveGoes) {
    const Caminho &c = GetParam();
    char saida[64];
    // Filled with a mark so that the empty string expected from a refused call proves a terminator
    // was written, and was not there by luck.
    memset(saida, '#', sizeof saida);
    EXPECT_EQ(CaminhoSistema(c.windows, saida, c.tamanho), c.resultado);
    EXPECT_STREQ(saida, c.sistema);
}

// The size counts the terminator: "/abc" takes 4 + 1 = 5 bytes and fits in 5, while "/abcd" needs
// 6 and is refused. A drive is a letter before the colon, so "1:" stays in the path.
INSTANTIATE_TEST_SUITE_P(Plataforma, CaminhoSistemaTeste,
                         ::testing::Values(Caminho{"c:\\temp", 64, 0, "/temp"},
                                           Caminho{"D:\\a\\b.txt", 64, 0, "/a/b.txt"},
                                           Caminho{"c:/temp\\x", 64, 0, "/temp/x"},
                                           Caminho{"rel\\x", 64, 0, "rel/x"},
                                           Caminho{"/ja/unix", 64, 0, "/ja/unix"},
                                           Caminho{"1:\\x", 64, 0, "1:/x"},
                                           Caminho{"c:", 64, 0, ""},
                                           Caminho{"c:\\abc", 5, 0, "/abc"},
                                           Caminho{"c:\\abcd", 5, -1, ""},
                                           Caminho{nullptr, 64, -1, ""}));

TEST(PastaTemporariaSistema, EndsWithOneSeparator) {
    const char *antes = getenv("TMPDIR");
    // Copied because setenv may change or free the text that getenv pointed to. After this line
    // antes only tells whether the variable existed.
    std::string guardado = antes ? antes : "";
    char saida[256];
    setenv("TMPDIR", "/var/tmp", 1);
    // The result is the length without the terminator: 8 characters of "/var/tmp" plus the added
    // slash.
    EXPECT_EQ(ObterPastaTemporariaSistema(saida, sizeof saida), 9);
    EXPECT_STREQ(saida, "/var/tmp/");
    setenv("TMPDIR", "/var/tmp/", 1);
    ObterPastaTemporariaSistema(saida, sizeof saida);
    EXPECT_STREQ(saida, "/var/tmp/");
    unsetenv("TMPDIR");
    ObterPastaTemporariaSistema(saida, sizeof saida);
    EXPECT_STREQ(saida, "/tmp/");
    // "/tmp/" has 5 characters and needs 6 bytes with its terminator, so a size of 5 gives 0.
    EXPECT_EQ(ObterPastaTemporariaSistema(saida, 5), 0);
    if (antes) setenv("TMPDIR", guardado.c_str(), 1);
}

TEST(ArquivoTexto, LineFeedsAreWrittenAsCrlfAcrossWriteChunks) {
    PastaTemporaria pasta;
    std::string nome = pasta / "t.LOG";
    // Old content that must vanish: if creation did not truncate, the comparison with the whole
    // file would fail.
    EscreverArquivoInteiro(nome, "conteudo antigo que some");
    int d = CriarArquivoTexto(nome.c_str());
    ASSERT_GE(d, 0);
    std::string texto;
    // One character in three is a line feed, 3000 of the 9000. With the pair added below, 9002
    // characters become 12003 bytes in the file.
    for (int i = 0; i < 9000; i++) texto += i % 3 ? 'x' : '\n';  // more than one chunk of output
    // A carriage return already in the text is copied as it stands, so this pair ends up as
    // "\r\r\n".
    texto += "\r\n";
    // The result counts the caller's characters, not the carriage returns added on the way.
    EXPECT_EQ(EscreverArquivoTexto(d, texto.data(), (int)texto.size()), (int)texto.size());
    int64_t tamanho = -1;
    // Asked before the close, so the size matches only if every byte has already reached the
    // descriptor.
    ASSERT_EQ(EstadoDescritor(d, &tamanho, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(FecharArquivoTexto(d), 0);
    std::string esperado;
    for (char c : texto) esperado += c == '\n' ? std::string("\r\n") : std::string(1, c);
    EXPECT_EQ(LerArquivoInteiro(nome), esperado);
    EXPECT_EQ(tamanho, (int64_t)esperado.size());
    EXPECT_EQ(EstadoDescritor(-1, &tamanho, nullptr, nullptr, nullptr), -1);
    EXPECT_EQ(PastaExiste(pasta.caminho.c_str()), 1);
    EXPECT_EQ(PastaExiste(nome.c_str()), 0);
}

TEST(MutexUnico, ThreadsRacingForTheFirstCreationShareOneMutex) {
    for (int rodada = 0; rodada < 50; rodada++) {
        MutexSistema *lugar = nullptr;
        const int n = 8;
        // Sized before the threads start, and each thread writes just its own element, so the
        // results need no lock.
        std::vector<MutexSistema *> obtidos(n);
        pthread_barrier_t largada;
        pthread_barrier_init(&largada, nullptr, n);
        std::vector<std::thread> ts;
        for (int t = 0; t < n; t++)
            ts.emplace_back([&, t] {
                // Holds the threads until all 8 have arrived, so that they meet the empty lugar as
                // nearly together as possible.
                pthread_barrier_wait(&largada);
                int erro = -1;
                obtidos[t] = ObterMutexUnico(&lugar, &erro);
                EXPECT_EQ(erro, 0);
            });
        // The joins come before any read of lugar or obtidos on this thread.
        for (auto &t : ts) t.join();
        pthread_barrier_destroy(&largada);
        ASSERT_NE(lugar, nullptr);
        mutexesDoProcesso.push_back(lugar);
        for (MutexSistema *m : obtidos) ASSERT_EQ(m, lugar) << "round " << rodada;
    }
}

TEST(MutexUnico, MutexLeftByAnEndedThreadIsTakenByTheNextWaiter) {
    MutexSistema *lugar = nullptr;
    int erro = 0;
    MutexSistema *m = ObterMutexUnico(&lugar, &erro);
    ASSERT_NE(m, nullptr);
    mutexesDoProcesso.push_back(m);
    // The thread ends while it still owns the mutex. The next wait must return 0 as usual, neither
    // blocking nor reporting an error.
    std::thread dono([&] { EXPECT_EQ(EsperarMutex(m), 0); });
    dono.join();
    EXPECT_EQ(EsperarMutex(m), 0);
    LiberarMutex(m);
    // A second round shows that the mutex still works normally after it was taken over and
    // released.
    EXPECT_EQ(EsperarMutex(m), 0);
    LiberarMutex(m);
}

}  // namespace
