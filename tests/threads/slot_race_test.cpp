// The reading context's slot when threads make their first reading calls at
// the same moment: released together from a barrier, round after round, in a
// child that delays every creation of a thread key, they all get the one
// slot, each its own context in it, and each call its own result.
#include <gtest/gtest.h>

#include <Vormelio.h>
#include <limits.h>
#include <pthread.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

#include "media/read_context.h"
#include "platform/thread_slot.h"
#include "support/fixtures.h"
#include "support/media_builder.h"

namespace {

const int Threads = 8, Rodadas = 40;

// Back to the state of a library just loaded: no slot allocated yet.
void EsquecerSlot() { SlotContextoAlocado = 0; }

// Runs corpo(t) on every thread, all released together.
template <typename F> void Largada(F corpo) {
    pthread_barrier_t largada;
    pthread_barrier_init(&largada, nullptr, Threads);
    std::vector<std::thread> ts;
    for (int t = 0; t < Threads; t++)
        ts.emplace_back([&, t] {
            pthread_barrier_wait(&largada);
            corpo(t);
        });
    for (auto &t : ts) t.join();
    pthread_barrier_destroy(&largada);
}

// Run in the child only (see below).
TEST(CorridaDoSlot, DISABLED_NoFilho) {
    int alheios = 0;
    for (int r = 0; r < Rodadas; r++) {
        EsquecerSlot();
        std::vector<uint32_t> indices(Threads);
        Largada([&](int t) {
            int proprio = t;
            int erro = GarantirSlotContexto();
            indices[t] = SlotContexto;
            if (erro != 0 || GravarSlotThread(SlotContexto, &proprio) != 0 ||
                ContextoAtual(&erro) != (ContextoThread *)&proprio)
                __atomic_add_fetch(&alheios, 1, __ATOMIC_RELAXED);
            GravarSlotThread(SlotContexto, nullptr);
        });
        for (int t = 1; t < Threads; t++) EXPECT_EQ(indices[t], indices[0]) << "round " << r;
    }
    EXPECT_EQ(alheios, 0) << "threads that did not find their own value in the slot";

    // The same through the export: every first call reads the media.
    PastaTemporaria pasta;
    MidiaTeste m;
    m.zip = CriarZipTeste({{"a.txt", "conteudo"}}, m.senha);
    const std::string midia = pasta / "m.zuv";
    EscreverArquivoInteiro(midia, MontarMidia(m));
    int falhas = 0;
    for (int r = 0; r < Rodadas; r++) {
        EsquecerSlot();
        Largada([&](int) {
            char info[600] = "", versao[16] = "", msg[500] = "";
            VormelioLong resultado = ObterInfoAdicionaisMidiaZUV(const_cast<char *>(midia.c_str()),
                                                                 const_cast<char *>("CL_PADRAO"), nullptr, info,
                                                                 versao, msg, sizeof msg);
            if (resultado != 0 || strncmp(info, m.infoAdicionais.c_str(), m.infoAdicionais.size()) != 0 ||
                strcmp(versao, "01.02.03") != 0 || msg[0])
                __atomic_add_fetch(&falhas, 1, __ATOMIC_RELAXED);
        });
    }
    EXPECT_EQ(falhas, 0);
}

TEST(CorridaDoSlot, FirstCallsOfManyThreadsShareOneSlot) {
    char exe[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    ASSERT_GT(n, 0);
    exe[n] = '\0';
    const char *asan = getenv("ASAN_OPTIONS");
    std::string comando = std::string("LD_PRELOAD='") + INTERPOSITOR_ATRASO_CHAVE + "' ASAN_OPTIONS='" +
                          (asan ? std::string(asan) + ":" : "") + "verify_asan_link_order=0' '" + exe +
                          "' --gtest_also_run_disabled_tests --gtest_filter=CorridaDoSlot.DISABLED_NoFilho 2>&1";
    std::string saida;
    int status = ExecutarComando(comando, &saida);
    EXPECT_EQ(status, 0) << saida;
    EXPECT_NE(saida.find("[  PASSED  ] 1 test"), std::string::npos) << saida;
}

}  // namespace
