// The host program's folder: AcharCaminhoPrograma.
#include <gtest/gtest.h>

#include "Vormelio.h"
#include "host_test_support.h"
#include "support/fixtures.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace {

// Started again as a child with this variable, the program writes the
// folder it finds into the named file and ends before any test runs.
const char VariavelFilho[] = "VORMELIO_HOST_PASTA_PROGRAMA";

struct ModoFilho {
    ModoFilho() {
        const char *saida = getenv(VariavelFilho);
        if (!saida) return;
        char caminho[1000] = "";
        char msg[200] = "";
        int tamanho = -1;
        int resultado = AcharCaminhoPrograma(caminho, sizeof caminho, msg, sizeof msg, &tamanho);
        if (FILE *f = fopen(saida, "wb")) {
            fprintf(f, "%d|%d|%s|%s", resultado, tamanho, caminho, msg);
            fclose(f);
        }
        _exit(0);
    }
} modoFilho;

std::string PastaDoExecutavel() {
    return std::filesystem::canonical("/proc/self/exe").parent_path().string();
}

TEST(CaminhoPrograma, PastaDoExecutavel) {
    std::string esperada = PastaDoExecutavel();
    char caminho[1000];
    char msg[100] = "anterior";
    int tamanho = -1;
    TrechoLog log;
    ASSERT_EQ(0, AcharCaminhoPrograma(caminho, sizeof caminho, msg, sizeof msg, &tamanho)) << msg;
    EXPECT_EQ(esperada, caminho);
    EXPECT_EQ((int)esperada.size(), tamanho);
    EXPECT_STREQ("anterior", msg);
    char traco[200];
    snprintf(traco, sizeof traco, ".3]:AcharCaminhoPrograma(%x, 1000, %x, 100, %x)\r\n",
             (unsigned)(uintptr_t)caminho, (unsigned)(uintptr_t)msg, (unsigned)(uintptr_t)&tamanho);
    EXPECT_NE(std::string::npos, log.Novo().find(traco)) << log.Novo();
}

TEST(CaminhoPrograma, EspacoDoCaminhoNoLimite) {
    int n = (int)PastaDoExecutavel().size();
    struct Caso {
        int tam, resultado;
    } casos[] = {{n, -1}, {n + 1, 0}, {1, -1}, {0, -1}, {-1, -1}};
    for (const Caso &caso : casos) {
        char caminho[1000] = "intacto";
        char msg[100] = "";
        int tamanho = -1;
        TrechoLog log;
        EXPECT_EQ(caso.resultado, AcharCaminhoPrograma(caminho, caso.tam, msg, sizeof msg, &tamanho))
            << caso.tam;
        if (caso.resultado == 0) {
            EXPECT_EQ(n, tamanho);
            EXPECT_EQ(PastaDoExecutavel(), caminho);
        } else {
            EXPECT_EQ(0, tamanho);
            EXPECT_STREQ("intacto", caminho);
            EXPECT_STREQ("Espa\xE7o insuficiente para fornecer diret\xF3rio do programa!", msg);
            EXPECT_NE(std::string::npos,
                      log.Novo().find("E#C0704: Espa\xE7o insuficiente para fornecer"));
        }
    }
}

// The program started from folders whose names mix case, blanks and a
// Windows-1252 letter finds them with their own names.
TEST(CaminhoPrograma, NomesGuardamMaiusculasEMinusculas) {
    std::string base = std::string(VORMELIO_TEST_BINARY_DIR) + "/common_host_programa";
    std::filesystem::remove_all(base);
    std::string pasta = base + "/Pasta Mista/Sub \xC7" "aso";
    std::filesystem::create_directories(pasta);
    std::string programa = pasta + "/Programa";
    std::string origem = std::filesystem::canonical("/proc/self/exe").string();
    if (link(origem.c_str(), programa.c_str()) != 0)
        std::filesystem::copy_file(origem, programa);
    std::string resposta = base + "/resposta";
    std::string comando = std::string(VariavelFilho) + "='" + resposta + "' '" + programa + "'";
    ASSERT_EQ(0, ExecutarComando(comando));
    EXPECT_EQ("0|" + std::to_string(pasta.size()) + "|" + pasta + "|", LerArquivoInteiro(resposta));
    std::filesystem::remove_all(base);
}

}  // namespace
