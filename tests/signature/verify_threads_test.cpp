// Verifications on several threads at once: each thread's message is its
// own, so every verification gives the result it gives alone.
#include <gtest/gtest.h>
#include <pthread.h>
#include <string.h>

#include <string>
#include <thread>
#include <vector>

#include "signature/signature.h"
#include "signature_store.h"
#include "support/fixtures.h"

namespace {

// One verification fed in chunks of 1000 bytes: its result and message.
std::string Verificar(const std::string &assinatura, const std::string &conteudo, const std::string &esperado) {
    // Starts empty, so the strings built from it below are well formed even if a call writes
    // nothing.
    char msg[600] = "";
    // No handle passes between these calls, so the verification under way is kept behind them, and
    // the test passes only if threads do not disturb one another's.
    if (IniciarVerificacaoAssinatura(msg, sizeof msg) != 0) return std::string("start: ") + msg;
    // First argument 1 marks signature bytes, 0 content bytes; the whole signature goes in before
    // any content.
    if (AtualizarVerificacaoAssinatura(1, (const unsigned char *)assinatura.data(), (uint32_t)assinatura.size(), msg,
                                       sizeof msg) < 0)
        return std::string("signature: ") + msg;
    // 20997 bytes make 20 chunks of 1000 and a last one of 997; empty content makes no call here.
    for (size_t i = 0; i < conteudo.size(); i += 1000) {
        uint32_t parte = (uint32_t)std::min<size_t>(1000, conteudo.size() - i);
        if (AtualizarVerificacaoAssinatura(0, (const unsigned char *)conteudo.data() + i, parte, msg, sizeof msg) < 0)
            return std::string("content: ") + msg;
    }
    int r = FinalizarVerificacaoAssinatura(esperado.c_str(), msg, sizeof msg);
    return std::to_string(r) + ": " + msg;
}

// Records each case's result while a single thread runs, then repeats all cases concurrently and
// counts results that differ from that record.
TEST(VerificacaoEmThreads, EachThreadVerifiesItsOwnMember) {
    const LojaPadrao &loja = Loja();
    PastaTemporaria dir;
    const int threads = 8, voltas = 40;
    struct Caso {
        std::string conteudo, assinatura, esperado, sozinho;
    };
    std::vector<Caso> casos(threads);
    for (int t = 0; t < threads; t++) {
        Caso &c = casos[t];
        // Both letter and length vary: case 0 is 20000 times 'a', case 7 is 26979 times 'h'.
        c.conteudo = std::string(20000 + 997 * t, (char)('a' + t));
        std::string nome = "f" + std::to_string(t) + ".bin";
        EscreverArquivoInteiro(dir / nome, c.conteudo);
        ArquivosEntrada r;
        memset(&r, 0, sizeof r);
        snprintf(r.Arquivo.Caminho, sizeof r.Arquivo.Caminho, "%s", (dir / nome).c_str());
        snprintf(r.IdCertificado, sizeof r.IdCertificado, "%s", "Assinante Valido");
        char msg[600];
        ASSERT_EQ(AssinarArquivo(&r, dir.caminho.c_str(), msg, sizeof msg), 0) << msg;
        c.assinatura = LerArquivoInteiro(dir / (nome + ".p7b"));
        // Odd threads expect another digest: their verification fails.
        c.esperado = t % 2 ? Md5Hex(c.conteudo + "x") : Md5Hex(c.conteudo);
        c.sozinho = Verificar(c.assinatura, c.conteudo, c.esperado);
    }
    // Without these two checks, a setup where every verification failed alike would still pass the
    // comparison below.
    ASSERT_EQ(casos[0].sozinho, "0: ");
    ASSERT_NE(casos[1].sozinho, "0: ");
    (void)loja;

    pthread_barrier_t largada;
    // The count must equal the threads that wait, or they would block forever.
    pthread_barrier_init(&largada, nullptr, threads);
    // Each thread increments only its own element, so no lock is needed.
    std::vector<int> diferentes(threads, 0);
    std::vector<std::thread> ts;
    for (int t = 0; t < threads; t++)
        ts.emplace_back([&, t] {
            pthread_barrier_wait(&largada);
            for (int v = 0; v < voltas; v++)
                if (Verificar(casos[t].assinatura, casos[t].conteudo, casos[t].esperado) != casos[t].sozinho)
                    diferentes[t]++;
        });
    // Joining comes first: the barrier and the counters are still in use until the threads end.
    for (auto &t : ts) t.join();
    pthread_barrier_destroy(&largada);
    for (int t = 0; t < threads; t++) EXPECT_EQ(diferentes[t], 0) << "thread " << t;
}

}  // namespace
