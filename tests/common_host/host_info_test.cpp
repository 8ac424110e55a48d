// Host information: InformacoesAdicionais and the volume serial number.
#include <gtest/gtest.h>

#include "Vormelio.h"
#include "common/host_info.h"
#include "host_test_support.h"
#include "platform/volume.h"
#include "support/fixtures.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace {

// Drops all trailing CRs and LFs, so command output and system texts can be compared with values
// that carry no line break.
std::string SemFimDeLinha(std::string texto) {
    while (!texto.empty() && (texto.back() == '\n' || texto.back() == '\r')) texto.pop_back();
    return texto;
}

// The serial as an independent program reads the file system's identity:
// the two words of the id that stat -f prints, combined by exclusive or.
std::string SerieIndependente(const std::string &caminho) {
    std::string saida;
    // The single quotes keep a path with blanks together in the shell. The "?" given on failure
    // cannot equal text made by %08x, so a failed command shows up as a mismatch.
    if (ExecutarComando("stat -f -c %i '" + caminho + "'", &saida) != 0) return "?";
    unsigned long long id = strtoull(saida.c_str(), nullptr, 16);
    char texto[16];
    // The padding keeps leading zeros, so the text has eight digits: id 1234567800000001 gives
    // 12345678 xor 00000001, printed as 12345679.
    snprintf(texto, sizeof texto, "%08x", (unsigned)(id >> 32) ^ (unsigned)id);
    return texto;
}

std::string Executavel() { return std::filesystem::canonical("/proc/self/exe").string(); }

// The output buffers of one call, preset to distinct texts so that an output left untouched
// differs from one that was emptied. The array sizes reach the function through sizeof and stand
// again as numbers in the trace line that CamposConferemComOSistema expects, so both must change
// together.
struct Saidas {
    char usuario[100], computador[100], sistema[10000], serie[100], msg[1000];
    Saidas() {
        strcpy(usuario, "u?");
        strcpy(computador, "c?");
        strcpy(sistema, "s?");
        strcpy(serie, "n?");
        strcpy(msg, "anterior");
    }
    int Chamar() {
        return InformacoesAdicionais(usuario, sizeof usuario, computador, sizeof computador,
                                     sistema, sizeof sistema, serie, sizeof serie, msg, sizeof msg);
    }
};

TEST(InformacoesHost, CamposConferemComOSistema) {
    std::string usuario, computador;
    ASSERT_EQ(0, ExecutarComando("id -un", &usuario));
    ASSERT_EQ(0, ExecutarComando("uname -n", &computador));
    Saidas s;
    TrechoLog log;
    ASSERT_EQ(0, s.Chamar()) << s.msg;
    EXPECT_EQ(SemFimDeLinha(usuario), s.usuario);
    EXPECT_EQ(SemFimDeLinha(computador), s.computador);
    // This platform is none that the description rules name.
    EXPECT_STREQ("", s.sistema);
    EXPECT_EQ(SerieIndependente(Executavel()), s.serie);
    EXPECT_EQ(8u, strlen(s.serie));
    // ObterNumeroSerie runs last and empties the message.
    EXPECT_STREQ("", s.msg);
    std::string novo = log.Novo();
    for (const std::string &linha :
         {"  Usuario: " + std::string(s.usuario) + "\r\n",
          "  Computador: " + std::string(s.computador) + "\r\n",
          std::string("  Sistema Operacional: \r\n"), "  ZUV: " + Executavel() + "\r\n",
          "  N\xFAmero de S\xE9rie do Disco do ZUV: " + std::string(s.serie) + "\r\n"})
        EXPECT_NE(std::string::npos, novo.find(linha)) << linha << novo;
    char traco[300];
    // Addresses are expected as their low 32 bits in hex, hence the casts through uintptr_t to
    // unsigned.
    snprintf(traco, sizeof traco,
             ".3]:InformacoesAdicionais(%x, 100, %x, 100, %x, 10000, %x, 100, %x, 1000)\r\n",
             (unsigned)(uintptr_t)s.usuario, (unsigned)(uintptr_t)s.computador,
             (unsigned)(uintptr_t)s.sistema, (unsigned)(uintptr_t)s.serie,
             (unsigned)(uintptr_t)s.msg);
    EXPECT_NE(std::string::npos, novo.find(traco)) << novo;
}

TEST(InformacoesHost, SaidasCortadasNoEspaco) {
    Saidas inteiro;
    ASSERT_EQ(0, inteiro.Chamar());
    // Sizes count the terminator: 5 leaves four characters of the user name, and 9 is just enough
    // for the eight digits of the serial. Size 1 gives an empty text, while 0 and -3 must leave
    // the buffer as it was, with the call still returning 0.
    struct Caso {
        int tamUsuario, tamSerie;
    } casos[] = {{5, 9}, {2, 5}, {1, 1}, {0, 0}, {-3, -3}, {100, 100}};
    for (const Caso &caso : casos) {
        char usuario[100], serie[100], computador[100], sistema[100], msg[100];
        strcpy(usuario, "intacto");
        strcpy(serie, "intacto");
        TrechoLog log;
        ASSERT_EQ(0, InformacoesAdicionais(usuario, caso.tamUsuario, computador, sizeof computador,
                                           sistema, sizeof sistema, serie, caso.tamSerie, msg,
                                           sizeof msg));
        // For tam 5 this takes the first four characters; substr stops at the end of a shorter
        // text, so a large tam gives it whole. Below 1 the preset marker is expected back.
        auto esperado = [](const char *inteiro, int tam) {
            return tam < 1 ? std::string("intacto") : std::string(inteiro).substr(0, (size_t)tam - 1);
        };
        EXPECT_EQ(esperado(inteiro.usuario, caso.tamUsuario), usuario) << caso.tamUsuario;
        EXPECT_EQ(esperado(inteiro.serie, caso.tamSerie), serie) << caso.tamSerie;
        // The log shows the name as the caller received it.
        std::string copiado = caso.tamUsuario < 1 ? "" : usuario;
        EXPECT_NE(std::string::npos, log.Novo().find("  Usuario: " + copiado + "\r\n"))
            << caso.tamUsuario;
    }
}

// The child makes the call under a user id without a name and sends its outputs through a pipe;
// the parent compares them with those of its own call, from which only the user name may differ.
// Group ids are changed before user ids because a process that gave up root could no longer set
// them.
TEST(InformacoesHost, UsuarioSemNomeNaoImpedeORestante) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to become a user without a name";
    int canal[2];
    ASSERT_EQ(0, pipe(canal));
    // The log file is open before the child changes its user, so the
    // child's lines reach it through the inherited descriptor.
    char evento[] = "antes do filho";
    EventoLog(3, evento);
    TrechoLog log;
    pid_t filho = fork();
    ASSERT_GE(filho, 0);
    if (filho == 0) {
        close(canal[0]);
        // A user id that the password database does not know; the process
        // stays readable to itself under /proc.
        if (setresgid(54321, 54321, 54321) != 0 || setresuid(54321, 54321, 54321) != 0) _exit(2);
        // This has to follow the id change, because changing the effective ids resets the flag.
        prctl(PR_SET_DUMPABLE, 1);
        Saidas s;
        int resultado = s.Chamar();
        dprintf(canal[1], "%d|%s|%s|%s|%s", resultado, s.usuario, s.computador, s.serie, s.msg);
        // _exit ends the child without running the remaining tests or the environment's TearDown,
        // which would delete the log folder the parent still reads.
        _exit(0);
    }
    // With the parent's copy of the write end closed, read returns 0 if the child ends without
    // writing, instead of waiting forever.
    close(canal[1]);
    char resposta[2000] = "";
    ssize_t n = read(canal[0], resposta, sizeof resposta - 1);
    close(canal[0]);
    int status = 0;
    waitpid(filho, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // A failed read gives -1 and an ended pipe 0; both leave an empty answer. The read kept one
    // byte back for this terminator.
    resposta[n > 0 ? n : 0] = '\0';
    Saidas esperado;
    ASSERT_EQ(0, esperado.Chamar());
    // The text starts with result 0 and an empty user name, and nothing follows the last bar
    // because the message is empty.
    EXPECT_EQ("0||" + std::string(esperado.computador) + "|" + esperado.serie + "|", resposta);
    std::string novo = log.Novo();
    EXPECT_NE(std::string::npos,
              novo.find("E#C0711: N\xE3o conseguiu obter nome do usu\xE1rio!\r\n" +
                        SemFimDeLinha(TextoSistema(ENOENT))))
        << novo;
    EXPECT_NE(std::string::npos, novo.find("  Usuario: \r\n"));
}

TEST(NumeroSerie, DoSistemaDeArquivosDoPrograma) {
    uint32_t serie = 0;
    char msg[100] = "anterior";
    ASSERT_EQ(0, ObterNumeroSerie(&serie, msg, sizeof msg)) << msg;
    EXPECT_STREQ("", msg);
    char texto[16];
    snprintf(texto, sizeof texto, "%08x", serie);
    EXPECT_EQ(SerieIndependente(Executavel()), texto);
    // Every file of that file system gives the same number.
    uint32_t outro = 0;
    std::string pasta = std::filesystem::path(Executavel()).parent_path().string();
    ASSERT_EQ(0, NumeroSerieVolume(pasta.c_str(), &outro));
    EXPECT_EQ(serie, outro);
}

TEST(NumeroSerie, OutroSistemaDeArquivosOutroNumero) {
    PastaTemporaria base;
    // Declared after base, so it is destroyed first and the mount is gone before the folder that
    // holds it.
    PastaMontada montada(base.caminho, 64);
    if (!montada.ok) GTEST_SKIP() << "no file system of its own can be mounted here";
    EscreverArquivoInteiro(montada.caminho + "/a", "a");
    uint32_t pasta = 0, arquivo = 0, programa = 0;
    ASSERT_EQ(0, NumeroSerieVolume(montada.caminho.c_str(), &pasta));
    ASSERT_EQ(0, NumeroSerieVolume((montada.caminho + "/a").c_str(), &arquivo));
    ASSERT_EQ(0, NumeroSerieVolume(Executavel().c_str(), &programa));
    EXPECT_EQ(pasta, arquivo);
    EXPECT_NE(pasta, programa);
    char texto[16];
    snprintf(texto, sizeof texto, "%08x", pasta);
    EXPECT_EQ(SerieIndependente(montada.caminho), texto);
}

TEST(NumeroSerie, VolumeQueFaltaDizPorque) {
    // The preset 7 shows that a failed call leaves the output alone.
    uint32_t serie = 7;
    EXPECT_EQ(-1, NumeroSerieVolume("/nao/existe/arquivo", &serie));
    EXPECT_EQ(ENOENT, errno);
    EXPECT_EQ(7u, serie);
}

}  // namespace
