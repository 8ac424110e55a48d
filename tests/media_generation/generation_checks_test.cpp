// Refused generations: every argument check with its message, in order, the
// reserved device names, inputs that cannot be read, a repeated base name
// and a full disk; none leaves a file behind or touches an existing one.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "generation_support.h"
#include "zip/zip_build.h"

namespace {

class Recusar : public ::testing::Test {
protected:
    PastaTemporaria entrada;
    PastaTemporaria destino;
    std::string a, b;
    void SetUp() override {
        a = entrada / "a.txt";
        b = entrada / "b.txt";
        EscreverArquivoInteiro(a, "conteudo a\n");
        EscreverArquivoInteiro(b, "conteudo b\n");
    }
    // A call that must fail leaves the output folder as it was.
    // Descriptors open in this process, the diagnostic log's file aside (a
    // failed self-test logs, and the log keeps its file open).
    static size_t Descritores() {
        size_t n = 0;
        for (const std::string &d : ConteudoPasta("/proc/self/fd")) {
            char destino[1024] = "";
            ssize_t t = readlink(("/proc/self/fd/" + d).c_str(), destino, sizeof destino - 1);
            std::string alvo(destino, t > 0 ? (size_t)t : 0);
            if (alvo.size() < 4 || alvo.compare(alvo.size() - 4, 4, ".LOG") != 0) n++;
        }
        return n;
    }
    // Nor does it keep the archive callbacks or any descriptor it opened.
    void ConferirRecusa(Geracao &g, const std::string &mensagem) {
        std::vector<std::string> antes = ConteudoPasta(destino.caminho);
        size_t descritores = Descritores();
        EXPECT_EQ(1, g.Executar());
        EXPECT_EQ(TemporarioNeutro(g.msg), mensagem);
        EXPECT_EQ(ConteudoPasta(destino.caminho), antes);
        EXPECT_EQ(nullptr, lpZipUserFunctions);
        EXPECT_EQ(descritores, Descritores());
    }
};

TEST_F(Recusar, ArgumentosEmOrdem) {
    const std::string la = a + ",txt";
    const std::string wa = FormaWindows(a);
    std::string cem, seis = a + ",x,1,,md5,6";
    for (int i = 0; i < 101; i++) cem += a + ",x;";
    const std::string falta = entrada / "falta.txt";
    const std::string listaFalta = falta + ",txt";
    const std::string so = a;
    const std::string comFaltaEClasse = la + ";" + listaFalta;
    const std::string longo = destino.caminho + "/" + std::string(990, 'd') + "/m.zuv";
    const std::string temporario = "\\G_Zuv_<hex>.temp";
    struct Caso {
        const char *nome;
        std::function<void(Geracao &)> ajustar;
        std::string mensagem;
    } casos[] = {
        {"sem lista", [](Geracao &g) { g.lista = nullptr; }, "Faltou informar a lista de arquivos de entrada!"},
        {"lista em branco", [](Geracao &g) { g.lista = "   "; }, "Faltou informar a lista de arquivos de entrada!"},
        {"sem saida", [](Geracao &g) { g.saida = "  "; }, "Faltou informar o nome do arquivo de sa\xed" "da!"},
        {"lista vazia", [](Geracao &g) { g.lista = ";"; }, "N\xe3o forneceu arquivos de entrada!."},
        {"so virgula no fim", [&](Geracao &g) { g.lista = "x.txt,xml,"; }, "N\xe3o forneceu arquivos de entrada!."},
        {"sem extensao", [&](Geracao &g) { g.lista = so.c_str(); },
         "Faltou informar a extens\xe3o no destino para o arquivo " + wa + "!"},
        {"arquivo falta", [&](Geracao &g) { g.lista = listaFalta.c_str(); },
         "N\xe3o existe o arquivo " + FormaWindows(falta) + " !"},
        {"101 entradas", [&](Geracao &g) { g.lista = cem.c_str(); },
         "Excesso de arquivos de entrada! O limite \xe9 100."},
        {"sexto parametro", [&](Geracao &g) { g.lista = seis.c_str(); },
         "Excedeu o limite de 5 parametros por arquivo de entrada!."},
        {"comprovante falta", [&](Geracao &g) { g.comprovante = falta.c_str(); g.classe = nullptr; },
         "N\xe3o existe o arquivo " + falta + " !"},
        {"arquivo antes da classe", [&](Geracao &g) { g.lista = comFaltaEClasse.c_str(); g.classe = nullptr; },
         "N\xe3o existe o arquivo " + FormaWindows(falta) + " !"},
        {"sem classe", [](Geracao &g) { g.classe = " "; }, "Faltou informar o tipo de classe!"},
        {"classe curta", [](Geracao &g) { g.classe = "CL_PADRA"; }, "O tipo de classe \xe9 inv\xe1lido! CL_PADRA"},
        {"classe com branco", [](Geracao &g) { g.classe = " CL_PADRAO"; },
         "O tipo de classe \xe9 inv\xe1lido!  CL_PADRAO"},
        {"sem tipo", [](Geracao &g) { g.tipo = nullptr; }, "Faltou informar o tipo de documento!"},
        {"especial sem descricao", [](Geracao &g) { g.classe = "CL_ESPECIAL"; g.descricao = "  "; },
         "Faltou informar a descri\xe7\xe3o do documento!"},
        {"sem chave", [](Geracao &g) { g.chave = ""; }, "Faltou informar a chave de seguran\xe7" "a!"},
        {"sem opcoes", [](Geracao &g) { g.opcoes = nullptr; }, "Faltou informar as op\xe7\xf5" "es de funcionamento!"},
        {"autenticacao 4", [](Geracao &g) { g.opcoes = "4"; }, "Tipo de autentica\xe7\xe3o inv\xe1lido!"},
        {"autenticacao com branco", [](Geracao &g) { g.opcoes = " 1"; }, "Tipo de autentica\xe7\xe3o inv\xe1lido!"},
        {"carimbo 2", [](Geracao &g) { g.opcoes = "02"; }, "Indica\xe7\xe3o de carimbo inv\xe1lido!"},
        {"carimbo branco", [](Geracao &g) { g.opcoes = "1 "; }, "Indica\xe7\xe3o de carimbo inv\xe1lido!"},
        {"especial sem UF", [](Geracao &g) { g.classe = "CL_ESPECIAL"; g.uf = nullptr; },
         "Faltou informar a UF de destino!"},
        {"nome longo demais", [&](Geracao &g) { g.saida = longo; },
         "O nome do arquivo " + longo + " \xe9 longo demais!"},
        {"pasta de saida falta", [&](Geracao &g) { g.saida = destino / "falta/m.zuv"; },
         "Erro na compacta\xe7\xe3o do " + destino / "falta" + temporario +
             "\nErro 15: n\xe3o conseguiu abrir arquivo para escrita"},
    };
    for (const Caso &k : casos) {
        SCOPED_TRACE(k.nome);
        Geracao g;
        g.lista = la.c_str();
        g.saida = destino / "m.zuv";
        k.ajustar(g);
        ConferirRecusa(g, k.mensagem);
    }
}

// Values that pass the checks: a class that only begins with CL_PADRAO,
// CL_PADRAO without UF, a blank description for CL_PADRAO.
TEST_F(Recusar, ValoresAceitos) {
    const std::string la = a + ",txt";
    struct {
        const char *classe, *uf, *descricao;
    } casos[] = {{"CL_PADRAOX", "SP", "d"}, {"CL_PADRAO", nullptr, "d"}, {"CL_PADRAO", "SP", "   "}};
    int i = 0;
    for (const auto &k : casos) {
        Geracao g;
        g.lista = la.c_str();
        g.saida = destino / ("ok" + std::to_string(i++) + ".zuv");
        g.classe = k.classe;
        g.uf = k.uf;
        g.descricao = k.descricao;
        EXPECT_EQ(0, g.Executar()) << g.msg;
    }
}

// An existing output is refused and stays as it was; so does a folder.
TEST_F(Recusar, SaidaExistente) {
    const std::string la = a + ",txt";
    EscreverArquivoInteiro(destino / "m.zuv", "antigo");
    Geracao g;
    g.lista = la.c_str();
    g.saida = destino / "m.zuv";
    ConferirRecusa(g, "J\xe1 existe o arquivo " + g.saida + " !");
    EXPECT_EQ(LerArquivoInteiro(g.saida), "antigo");
    mkdir((destino / "pasta").c_str(), 0700);
    g.saida = destino / "pasta";
    ConferirRecusa(g, "J\xe1 existe o arquivo " + g.saida + " !");
}

TEST_F(Recusar, NomesReservados) {
    struct {
        std::string primeiro;
        std::string reservado;   // empty: not reserved
    } casos[] = {{"con.txt", "CON"},        {"Lpt1", "LPT1"},         {"c:/dir/aux.tar.gz", "AUX"},
                 {"dir\\clock$.x", "CLOCK$"}, {"x:nul", "NUL"},       {"console.txt", ""},
                 {"COM10", ""},             {"prn_x", ""},            {"PRN", "PRN"},
                 {"Com1.a.b", "COM1"},      {"com9.log", "COM9"},     {"c:\\x/y/lpt9", "LPT9"}};
    for (const auto &k : casos) {
        SCOPED_TRACE(k.primeiro);
        std::string lista = k.primeiro + ",txt";
        Geracao g;
        g.lista = lista.c_str();
        g.saida = destino / "m.zuv";
        std::vector<std::string> antes = ConteudoPasta(destino.caminho);
        EXPECT_EQ(1, g.Executar());
        if (!k.reservado.empty()) {
            EXPECT_EQ(g.msg, "Arquivo " + k.primeiro + " est\xe1 usando nome reservado " + k.reservado +
                                 "! Troque o nome do arquivo.");
        } else {
            EXPECT_EQ(g.msg.rfind("N\xe3o existe o arquivo ", 0), 0u) << g.msg;
        }
        EXPECT_EQ(ConteudoPasta(destino.caminho), antes);
    }
}

// Inputs the archive cannot take: a repeated base name, a folder, and (for
// a caller without the right to read it) a file of mode 000.
int GerarComLimite(Geracao &g, rlim_t limite, std::string *msg, bool comoOutroUsuario = false);

TEST_F(Recusar, EntradasQueOArquivoNaoAceita) {
    mkdir((entrada / "sub").c_str(), 0700);
    EscreverArquivoInteiro(entrada / "sub/a.txt", "outro a\n");
    EscreverArquivoInteiro(entrada / "fechado.txt", "x");
    chmod((entrada / "fechado.txt").c_str(), 0);
    const std::string temporario = destino.caminho + "\\G_Zuv_<hex>.temp";
    std::string repetido = a + ",txt;" + entrada / "sub/a.txt" + ",txt";
    std::string pasta = a + ",txt;" + entrada / "sub" + ",dir";
    std::string fechado = a + ",txt;" + entrada / "fechado.txt" + ",txt";
    struct {
        std::string lista;
        int codigo;
        std::string texto;
    } casos[] = {{repetido, 16, "linha de comando errada"},
                 {pasta, 18, "n\xe3o conseguiu abrir um arquivo especificado para leitura"},
                 {fechado, 18, "n\xe3o conseguiu abrir um arquivo especificado para leitura"}};
    for (const auto &k : casos) {
        for (const char *senha : {"segredo", ""}) {
            Geracao g;
            g.lista = k.lista.c_str();
            g.saida = destino / "m.zuv";
            g.senha = senha;
            const std::string esperada = "Erro na compacta\xe7\xe3o do " + temporario + "\nErro " +
                                         std::to_string(k.codigo) + ": " + k.texto;
            if (&k == &casos[2] && geteuid() == 0) {
                // Root reads any file: the call runs as an unprivileged user.
                chmod(entrada.caminho.c_str(), 0777);
                chmod(destino.caminho.c_str(), 0777);
                std::string msg;
                EXPECT_EQ(1, GerarComLimite(g, RLIM_INFINITY, &msg, true)) << msg;
                // The temporary archive is named for the child's process id.
                const std::string inicio = "Erro na compacta\xe7\xe3o do " + destino.caminho + "\\G_Zuv_",
                                  fim = ".temp\nErro 18: " + k.texto;
                EXPECT_EQ(0u, msg.rfind(inicio, 0)) << msg;
                EXPECT_TRUE(msg.size() > inicio.size() + fim.size() &&
                            msg.compare(msg.size() - fim.size(), fim.size(), fim) == 0)
                    << msg;
                EXPECT_EQ(ConteudoPasta(destino.caminho), std::vector<std::string>{});
                continue;
            }
            ConferirRecusa(g, esperada);
        }
    }
}

// A file whose size differs from what its status gave when listed (a /proc
// file is listed as empty and read with content) fails the self-test of the
// new media: the media is deleted again, with the test's message.
TEST_F(Recusar, AutoTesteQueFalhaApagaAMidia) {
    if (access("/proc/self/status", R_OK) != 0) GTEST_SKIP() << "no /proc here";
    const std::string lista = a + ",txt;/proc/self/status,txt";
    Geracao g;
    g.lista = lista.c_str();
    g.saida = destino / "m.zuv";
    ConferirRecusa(g, "\nErro na grava\xe7\xe3o da m\xed" "dia. Refa\xe7" "a a opera\xe7\xe3o!");
}

// A file named as the temporary archive was once named, from the process
// id alone, neither blocks the call nor is used or removed.
TEST_F(Recusar, TemporarioAlheio) {
    char nome[32];
    snprintf(nome, sizeof nome, "G_Zuv_%x.temp", (unsigned)getpid());
    EscreverArquivoInteiro(destino / nome, "alheio");
    const std::string la = a + ",txt";
    Geracao g;
    g.lista = la.c_str();
    g.saida = destino / "m.zuv";
    EXPECT_EQ(0, g.Executar()) << g.msg;
    EXPECT_EQ(LerArquivoInteiro(destino / nome), "alheio");
    EXPECT_EQ(ConteudoPasta(destino.caminho), (std::vector<std::string>{nome, "m.zuv"}));
}

// Runs a generation in a child process limited to files of limite bytes,
// as an unprivileged user when asked.
int GerarComLimite(Geracao &g, rlim_t limite, std::string *msg, bool comoOutroUsuario) {
    int canal[2];
    if (pipe(canal) != 0) return -1;
    pid_t filho = fork();
    if (filho == 0) {
        close(canal[0]);
        signal(SIGXFSZ, SIG_IGN);
        struct rlimit r = {limite, limite};
        setrlimit(RLIMIT_FSIZE, &r);
        if (comoOutroUsuario && (setresgid(65534, 65534, 65534) != 0 || setresuid(65534, 65534, 65534) != 0))
            _exit(98);
        int resultado = g.Executar();
        if (write(canal[1], g.msg.data(), g.msg.size()) < 0) _exit(99);
        _exit(resultado);
    }
    close(canal[1]);
    char buf[4096];
    ssize_t n;
    while ((n = read(canal[0], buf, sizeof buf)) > 0) msg->append(buf, (size_t)n);
    close(canal[0]);
    int status = 0;
    waitpid(filho, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Writes that fail part way: while the archive is built, and while the
// media is written; nothing is left behind.
TEST_F(Recusar, GravacaoInterrompida) {
    std::string grande = BytesAleatorios(300000, 3);
    EscreverArquivoInteiro(entrada / "grande.bin", grande);
    std::string lista = entrada / "grande.bin" + ",bin";
    struct {
        rlim_t limite;
        std::string inicio;
    } casos[] = {{100000, "Erro na compacta\xe7\xe3o do "},
                 {300400, "Erro de grava\xe7\xe3o no arquivo "}};
    for (const auto &k : casos) {
        Geracao g;
        g.lista = lista.c_str();
        g.saida = destino / "m.zuv";
        std::string msg;
        EXPECT_EQ(1, GerarComLimite(g, k.limite, &msg));
        EXPECT_EQ(msg.rfind(k.inicio, 0), 0u) << msg;
        EXPECT_EQ(ConteudoPasta(destino.caminho), std::vector<std::string>{});
    }
}

// A small file system: too little room for the media is found before the
// output is made; a full disk while the archive is built fails it.
TEST_F(Recusar, DiscoCheio) {
    PastaTemporaria ponto;
    if (geteuid() != 0 || mount("tmpfs", ponto.caminho.c_str(), "tmpfs", 0, "size=512k") != 0)
        GTEST_SKIP() << "cannot mount a small file system here (RLIMIT_FSIZE covers failed writes)";
    std::string dados = BytesAleatorios(300000, 4);
    EscreverArquivoInteiro(entrada / "d.bin", dados);
    EscreverArquivoInteiro(entrada / "e.bin", BytesAleatorios(300000, 5));
    struct {
        std::string lista;
        std::string inicio;
    } casos[] = {
        {entrada / "d.bin" + ",bin", "Faltou espa\xe7o livre de "},
        {entrada / "d.bin" + ",bin;" + entrada / "e.bin" + ",bin", "Erro na compacta\xe7\xe3o do "},
    };
    for (const auto &k : casos) {
        Geracao g;
        g.lista = k.lista.c_str();
        g.saida = ponto / "m.zuv";
        EXPECT_EQ(1, g.Executar());
        EXPECT_EQ(g.msg.rfind(k.inicio, 0), 0u) << g.msg;
        EXPECT_EQ(ConteudoPasta(ponto.caminho), std::vector<std::string>{});
    }
    umount(ponto.caminho.c_str());
}

}  // namespace
