// Generations (with a signed file) and updates killed at a random moment:
// the old media is as it was or the new one reads and tests, a generation
// leaves no partial media, and once the next call into the folder has run
// no temporary and no signature file is left.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <random>
#include <string>

#include "Vormelio.h"
#include "support/certificates.h"
#include "support/fixtures.h"

namespace {

char *P(const std::string &s) { return const_cast<char *>(s.c_str()); }
char *P(const char *s) { return const_cast<char *>(s); }

int Gerar(const std::string &lista, const std::string &saida) {
    char msg[2000] = "";
    return VormelioEx(P(lista), P(saida), nullptr, P("CL_PADRAO"), P("NFE"), P("Notas"), P("chave"), P("1"),
                      P("01"), P("02"), P("03"), P("SP"), nullptr, P("segredo"), msg, sizeof msg);
}

int Atualizar(const std::string &lista, const std::string &midia) {
    char msg[2000] = "";
    return AtualizarMidiaZuvEx(P(lista), P(midia), nullptr, P("CL_PADRAO"), P("NFE"), P("Notas"), P("chave"),
                               P("1"), P("01"), P("02"), P("04"), P("SP"), nullptr, P("segredo"), msg,
                               sizeof msg);
}

// 0 when the media passes the reader's whole check and test.
int Testar(const std::string &midia) {
    char msg[2000] = "";
    int tamanho = 0;
    return DescompactaMidiaZuvEx(P(midia), nullptr, P("CL_PADRAO"), P("NFE"), P("chave"), P("segredo"), 0,
                                 nullptr, &tamanho, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                 nullptr, nullptr, 0, msg, sizeof msg) == 0 ? 0 : 1;
}

double Agora() {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec + t.tv_nsec / 1e9;
}

// Runs chamada in a child killed after atraso seconds: whether it ended first.
bool ExecutarMatando(const std::function<int()> &chamada, double atraso) {
    fflush(nullptr);
    pid_t filho = fork();
    if (filho == 0) _exit(chamada() == 0 ? 0 : 1);
    struct timespec espera = {(time_t)atraso, (long)((atraso - (time_t)atraso) * 1e9)};
    nanosleep(&espera, nullptr);
    kill(filho, SIGKILL);
    int status = 0;
    waitpid(filho, &status, 0);
    return WIFEXITED(status);
}

// Every name left in the folder that no call of the library asked for.
std::vector<std::string> Sobras(const std::string &pasta, const std::vector<std::string> &esperados) {
    std::vector<std::string> sobras;
    for (const auto &e : std::filesystem::directory_iterator(pasta)) {
        std::string nome = e.path().filename();
        if (std::find(esperados.begin(), esperados.end(), nome) == esperados.end()) sobras.push_back(nome);
    }
    std::sort(sobras.begin(), sobras.end());
    return sobras;
}

std::string Aleatorio(size_t tamanho, unsigned semente) {
    std::mt19937_64 g(semente);
    std::string s(tamanho, '\0');
    for (size_t i = 0; i + 8 <= tamanho; i += 8) {
        uint64_t v = g();
        memcpy(&s[i], &v, 8);
    }
    return s;
}

const int Rodadas = 30;

TEST(Interrompidas, GenerationsKilledMidway) {
    PastaTemporaria entrada, saida, loja;
    RepositorioTemporario repositorio(loja.caminho);
    CertificadoGerado certificado = GerarCertificado(OpcoesCertificado{});
    repositorio.Adicionar("assinante.pem", certificado);
    EscreverArquivoInteiro(entrada / "grande.bin", Aleatorio(24 << 20, 1));
    EscreverArquivoInteiro(entrada / "nota.xml", "<nota/>\n");
    // The small file signed first, so that kills find its signature file made.
    const std::string lista =
        entrada / "nota.xml" + ",xml,1," + certificado.sha1Hex + ";" + entrada / "grande.bin" + ",bin";
    double inicio = Agora();
    ASSERT_EQ(0, Gerar(lista, saida / "medida.zuv"));
    double duracao = Agora() - inicio;
    std::vector<std::string> medias = {"medida.zuv"};
    std::mt19937 sorte(14);
    int terminadas = 0;
    for (int i = 0; i < Rodadas; i++) {
        std::string nome = "m" + std::to_string(i) + ".zuv";
        double atraso = std::uniform_real_distribution<double>(0, duracao)(sorte);
        if (ExecutarMatando([&] { return Gerar(lista, saida / nome); }, atraso)) terminadas++;
        // A media there is a whole one.
        if (ArquivoExiste(saida / nome)) {
            EXPECT_EQ(0, Testar(saida / nome)) << nome << " after " << atraso << " s";
            medias.push_back(nome);
        }
    }
    ASSERT_EQ(0, Gerar(lista, saida / "depois.zuv"));
    medias.push_back("depois.zuv");
    EXPECT_EQ(std::vector<std::string>{}, Sobras(saida.caminho, medias)) << terminadas << " of " << Rodadas
                                                                          << " ended before the kill";
}

TEST(Interrompidas, UpdatesKilledMidway) {
    // The media on a file system of its own, so that its temporaries lie
    // beside it rather than beside the library that other tests share.
    SistemaPequeno sistema(256 << 20);
    if (!sistema.montado) GTEST_SKIP() << sistema.motivo;
    PastaTemporaria entrada;
    EscreverArquivoInteiro(entrada / "grande.bin", Aleatorio(24 << 20, 2));
    const std::string midia = sistema / "m.zuv";
    ASSERT_EQ(0, Gerar(entrada / "grande.bin" + ",bin", midia));
    auto Novo = [&](int i) {
        std::string nome = entrada / ("novo" + std::to_string(i) + ".txt");
        EscreverArquivoInteiro(nome, "novo " + std::to_string(i) + "\n");
        return nome + ",txt";
    };
    double inicio = Agora();
    ASSERT_EQ(0, Atualizar(Novo(0), midia));
    double duracao = Agora() - inicio;
    std::mt19937 sorte(15);
    int terminadas = 0;
    for (int i = 1; i <= Rodadas; i++) {
        std::string antes = Md5Hex(LerArquivoInteiro(midia));
        double atraso = std::uniform_real_distribution<double>(0, duracao)(sorte);
        std::string lista = Novo(i);
        if (ExecutarMatando([&] { return Atualizar(lista, midia); }, atraso)) terminadas++;
        std::string depois = Md5Hex(LerArquivoInteiro(midia));
        if (depois != antes) {
            EXPECT_EQ(0, Testar(midia)) << "round " << i << " after " << atraso << " s";
        }
    }
    EXPECT_EQ(0, Testar(midia));
    ASSERT_EQ(0, Atualizar(Novo(Rodadas + 1), midia));
    EXPECT_EQ(std::vector<std::string>{}, Sobras(sistema.pasta, {"m.zuv"})) << terminadas << " of " << Rodadas
                                                                              << " ended before the kill";
}

}  // namespace
