// Several threads logging at once: no line lost, torn or mixed with another,
// also through the memory log and through the first open of the file.
#include "processo_novo.h"
#include "support/fixtures.h"

#include <Vormelio.h>

#include "log/log.h"

#include <gtest/gtest.h>

#include <pthread.h>

#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

// Line i of thread t: its identity and a payload whose length varies up to
// beyond one write chunk of the text-mode conversion.
std::string Linha(int t, int i) {
    char cabeca[32];
    snprintf(cabeca, sizeof cabeca, "t%d-%04d ", t, i);
    return cabeca + std::string((size_t)((t * 7919 + i * 104729) % 12000), (char)('a' + (i + t) % 26)) + "\n";
}

struct Concorrencia {
    const char *nome;
    int nivelLog;       // 0: default, lines wait in the memory log
    int threads;
    int linhas;
    int cadaNivelZero;  // every n-th line of a thread is of level 0 (0: none)
};

class ThreadsDoLog : public ::testing::TestWithParam<Concorrencia> {};

TEST_P(ThreadsDoLog, EveryLineArrivesOnceAndWhole) {
    const Concorrencia c = GetParam();
    PastaTemporaria pasta;
    Execucao e = EmProcessoNovo(
        [&] {
            if (c.nivelLog) LigarLog(nullptr, (int16_t)c.nivelLog);
            pthread_barrier_t largada;
            pthread_barrier_init(&largada, nullptr, (unsigned)c.threads);
            std::vector<std::thread> ts;
            for (int t = 0; t < c.threads; t++)
                ts.emplace_back([&, t] {
                    pthread_barrier_wait(&largada);
                    for (int i = 0; i < c.linhas; i++) {
                        int nivel = c.cadaNivelZero && i % c.cadaNivelZero == 0 ? 0 : 3;
                        GravarLog(nivel, "%s", Linha(t, i).c_str());
                    }
                });
            for (auto &t : ts) t.join();
            GravarLog(0, "fim\n");
        },
        pasta.caminho.c_str());
    ASSERT_TRUE(e.terminou);
    std::istringstream texto(Normalizar(LerArquivoInteiro(ArquivoLogDe(pasta.caminho, "Vormelio", e.pid)), e.pid));
    std::set<std::string> vistas;
    std::string linha;
    int ruins = 0;
    while (std::getline(texto, linha)) {
        if (linha.empty() || linha[0] != '<' || linha == "<0>fim") continue;
        size_t fecha = linha.find('>');
        int t = -1, i = -1;
        if (fecha == std::string::npos || sscanf(linha.c_str() + fecha + 1, "t%d-%d ", &t, &i) != 2 ||
            t < 0 || t >= c.threads || i < 0 || i >= c.linhas || linha.substr(fecha + 1) + "\n" != Linha(t, i) ||
            !vistas.insert(linha.substr(fecha + 1)).second) {
            if (ruins++ < 3) ADD_FAILURE() << "bad or repeated line: " << linha.substr(0, 80);
        }
    }
    EXPECT_EQ(ruins, 0);
    EXPECT_EQ(vistas.size(), (size_t)(c.threads * c.linhas));
}

INSTANTIATE_TEST_SUITE_P(Log, ThreadsDoLog,
                         ::testing::Values(Concorrencia{"written_at_level_3", 3, 8, 300, 0},
                                           Concorrencia{"held_and_replayed_at_level_0", 0, 8, 200, 10},
                                           Concorrencia{"all_at_level_0", 0, 8, 100, 1}),
                         [](const ::testing::TestParamInfo<Concorrencia> &i) { return std::string(i.param.nome); });

// Threads whose first lines race for the opening: the file is opened once,
// so none of the lines written before a second open is lost.
TEST(ThreadsDoLog, FirstOpenRacedByThreadsHappensOnce) {
    for (int rodada = 0; rodada < 20; rodada++) {
        PastaTemporaria pasta;
        const int threads = 8;
        Execucao e = EmProcessoNovo(
            [&] {
                pthread_barrier_t largada;
                pthread_barrier_init(&largada, nullptr, threads);
                std::vector<std::thread> ts;
                for (int t = 0; t < threads; t++)
                    ts.emplace_back([&, t] {
                        pthread_barrier_wait(&largada);
                        GravarLog(0, "primeira %d\n", t);
                    });
                for (auto &t : ts) t.join();
            },
            pasta.caminho.c_str());
        ASSERT_TRUE(e.terminou);
        std::string texto = Normalizar(LerArquivoInteiro(ArquivoLogDe(pasta.caminho, "Vormelio", e.pid)), e.pid);
        for (int t = 0; t < threads; t++)
            ASSERT_NE(texto.find(">primeira " + std::to_string(t) + "\n"), std::string::npos)
                << "round " << rodada << ":\n" << texto;
        EXPECT_EQ(e.erro, "");
    }
}

}  // namespace
