// The host program's folder: AcharCaminhoPrograma.
#include <gtest/gtest.h>

#include "Vormelio.h"
#include "common/host_info.h"
#include "host_test_support.h"
#include "support/fixtures.h"

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace {

// Started again as a child with this variable, the program writes the
// folder it finds and the serial number's result into the named file and
// ends before any test runs; with the second variable it first removes its
// own executable.
const char VariavelFilho[] = "VORMELIO_HOST_PASTA_PROGRAMA";
const char VariavelApagar[] = "VORMELIO_HOST_APAGAR_PROGRAMA";

struct ModoFilho {
    ModoFilho() {
        const char *saida = getenv(VariavelFilho);
        if (!saida) return;
        if (const char *programa = getenv(VariavelApagar)) unlink(programa);
        char caminho[1000] = "";
        char msg[200] = "";
        int tamanho = -1;
        int resultado = AcharCaminhoPrograma(caminho, sizeof caminho, msg, sizeof msg, &tamanho);
        uint32_t serie = 0;
        char msgSerie[200] = "";
        int resultadoSerie = ObterNumeroSerie(&serie, msgSerie, sizeof msgSerie);
        if (FILE *f = fopen(saida, "wb")) {
            fprintf(f, "%d|%d|%s|%s|%d|%s", resultado, tamanho, caminho, msg, resultadoSerie,
                    msgSerie);
            fclose(f);
        }
        _exit(0);
    }
} modoFilho;

// A folder of the test's own beside the build, so tests running at the same
// time never share one.
std::string PastaDoTeste() {
    return std::string(VORMELIO_TEST_BINARY_DIR) + "/common_host_programa_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name();
}

// Runs a link (or copy) of this program at programa as the child above.
std::string ExecutarFilho(const std::string &programa, bool apagar) {
    std::string origem = std::filesystem::canonical("/proc/self/exe").string();
    if (link(origem.c_str(), programa.c_str()) != 0) std::filesystem::copy_file(origem, programa);
    std::string resposta = programa + ".resposta";
    std::string comando = std::string(VariavelFilho) + "='" + resposta + "' ";
    if (apagar) comando += std::string(VariavelApagar) + "='" + programa + "' ";
    comando += "'" + programa + "'";
    EXPECT_EQ(0, ExecutarComando(comando)) << comando;
    std::string texto = LerArquivoInteiro(resposta);
    unlink(resposta.c_str());
    return texto;
}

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
    std::string base = PastaDoTeste();
    std::filesystem::remove_all(base);
    std::string pasta = base + "/Pasta Mista/Sub \xC7" "aso";
    std::filesystem::create_directories(pasta);
    EXPECT_EQ("0|" + std::to_string(pasta.size()) + "|" + pasta + "||0|",
              ExecutarFilho(pasta + "/Programa", false));
    std::filesystem::remove_all(base);
}

// A path beyond the 999 characters of the working buffers, and a program
// whose file was removed while it runs, fail with their messages.
TEST(CaminhoPrograma, CaminhoLongoDemaisEProgramaRemovido) {
    std::string base = PastaDoTeste();
    std::filesystem::remove_all(base);
    std::string funda = base;
    for (int i = 0; i < 5; i++) funda += "/" + std::string(200, (char)('a' + i));
    std::filesystem::create_directories(funda);
    EXPECT_EQ("-1|0||N\xE3o consegue executar GetModuleFileName()!\n|-1|"
              "N\xE3o conseguiu obter nome completo do ZUV!\n" +
                  TextoSistema(ENAMETOOLONG) + "\n",
              ExecutarFilho(funda + "/p", false));
    std::filesystem::create_directories(base + "/curta");
    std::string resposta = ExecutarFilho(base + "/curta/removido", true);
    // The serial number still comes from the running program's file system.
    EXPECT_EQ(0u, resposta.find("-1|0||Erro na execu\xE7\xE3o de FindFirstFile\n|0|")) << resposta;
    std::filesystem::remove_all(base);
}

}  // namespace
