// Copying, moving and measuring files: CopiarArquivo, MoverArquivo,
// ObterTamanhoArquivo.
#include <gtest/gtest.h>

#include "Vormelio.h"
#include "common/errno_texts.h"
#include "host_test_support.h"
#include "support/fixtures.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <set>
#include <string>

namespace {

// Runs the copy, move and size functions against real files in temporary folders and checks the
// return value, the message, the log and what is left on disk. Most situations are rows of
// CasosArquivo: a preparer builds the folder and names the paths, and one parameterised test
// performs the operation and judges the outcome. The separate tests below cover what a row can't
// express: file times, sizes over a billion, a full disk, a second file system, trace lines and a
// user without rights. Where a test needs other process limits or another user, it forks, so the
// change dies with the child.
enum Operacao { Copiar, CopiarSemSubstituir, Mover, Medir };

struct CasoArquivo {
    const char *nome;
    Operacao operacao;
    // Prepares the folder; gives origem and destino (or the measured name).
    std::function<void(const PastaTemporaria &, std::string &, std::string &)> preparar;
    int erro;                   // errno of the system text, 0 for success
    // An empty string means that the destination is not compared, as when it is a folder or when
    // the operation is Medir.
    std::string destinoDepois;  // the destination's bytes afterwards; "-" when absent
    bool origemFica;            // the source still exists afterwards
};

// The literal is broken after \xFA because a hex escape swallows every hex digit that follows, and
// the d of "do" is one.
const std::string Conteudo = "conte\xFA" "do\r\nde teste\x00\x01" "fim";
const std::string Antigo = "antigo";

// The common starting point: several preparers below call this one and then spoil a single thing,
// so the error can come only from that change.
void ArquivoENovo(const PastaTemporaria &p, std::string &o, std::string &d) {
    EscreverArquivoInteiro(p / "origem.dat", Conteudo);
    o = p / "origem.dat";
    d = p / "destino.dat";
}
void ArquivoEExistente(const PastaTemporaria &p, std::string &o, std::string &d) {
    ArquivoENovo(p, o, d);
    EscreverArquivoInteiro(d, Antigo);
}
void FaltaOrigem(const PastaTemporaria &p, std::string &o, std::string &d) {
    o = p / "nao_existe.dat";
    d = p / "destino.dat";
}
// The file inside makes the folder non-empty, so moving it has to work for a folder with contents,
// while copying it is refused.
void PastaComoOrigem(const PastaTemporaria &p, std::string &o, std::string &d) {
    mkdir((p / "pasta").c_str(), 0755);
    EscreverArquivoInteiro(p / "pasta/dentro", "x");
    o = p / "pasta";
    d = p / "destino.dat";
}
void OrigemIlegivel(const PastaTemporaria &p, std::string &o, std::string &d) {
    // Opens, then fails to read: the process's memory at offset 0.
    o = "/proc/self/mem";
    d = p / "destino.dat";
}
// The missing folder is on the destination side, so ENOENT comes back although the source exists
// and must remain.
void FaltaPastaDestino(const PastaTemporaria &p, std::string &o, std::string &d) {
    ArquivoENovo(p, o, d);
    d = p / "falta/destino.dat";
}
void PastaComoDestino(const PastaTemporaria &p, std::string &o, std::string &d) {
    ArquivoENovo(p, o, d);
    mkdir(d.c_str(), 0755);
}
// A name of 5000 characters is over the Linux limits for both a single name and a whole path.
void CaminhoLongo(const PastaTemporaria &p, std::string &o, std::string &d) {
    ArquivoENovo(p, o, d);
    d = p / std::string(5000, 'n');
}
void OrigemLonga(const PastaTemporaria &p, std::string &o, std::string &d) {
    o = p / std::string(5000, 'n');
    d = p / "destino.dat";
}
// Turns /tmp/x/origem.dat into c:\tmp\x\origem.dat. Only the source gets a drive, so the
// destination checks backslashes on their own.
void FormaWindows(const PastaTemporaria &p, std::string &o, std::string &d) {
    ArquivoENovo(p, o, d);
    o = "c:" + o;
    for (char &c : o)
        if (c == '/') c = '\\';
    for (char &c : d)
        if (c == '/') c = '\\';
}

// Copying replaces an existing destination unless told not to, whereas moving refuses one with
// EEXIST. Rows with an error also state that the source stays, apart from those where it never
// existed.
const CasoArquivo CasosArquivo[] = {
    {"copia", Copiar, ArquivoENovo, 0, Conteudo, true},
    {"copia_forma_windows", Copiar, FormaWindows, 0, Conteudo, true},
    {"copia_sobre_existente", Copiar, ArquivoEExistente, 0, Conteudo, true},
    {"copia_sem_substituir_existente", CopiarSemSubstituir, ArquivoEExistente, EEXIST, Antigo, true},
    {"copia_sem_substituir_novo", CopiarSemSubstituir, ArquivoENovo, 0, Conteudo, true},
    {"copia_falta_origem", Copiar, FaltaOrigem, ENOENT, "-", false},
    {"copia_pasta", Copiar, PastaComoOrigem, EISDIR, "-", true},
    {"copia_ilegivel", Copiar, OrigemIlegivel, EIO, "-", true},
    {"copia_falta_pasta_destino", Copiar, FaltaPastaDestino, ENOENT, "-", true},
    {"copia_sobre_pasta", Copiar, PastaComoDestino, EISDIR, "", true},
    {"copia_caminho_longo", Copiar, CaminhoLongo, ENAMETOOLONG, "-", true},
    {"move", Mover, ArquivoENovo, 0, Conteudo, false},
    {"move_sobre_existente", Mover, ArquivoEExistente, EEXIST, Antigo, true},
    {"move_falta_origem", Mover, FaltaOrigem, ENOENT, "-", false},
    {"move_pasta", Mover, PastaComoOrigem, 0, "", false},
    {"move_falta_pasta_destino", Mover, FaltaPastaDestino, ENOENT, "-", true},
    {"move_caminho_longo", Mover, CaminhoLongo, ENAMETOOLONG, "-", true},
    {"mede", Medir, ArquivoENovo, 0, "", true},
    {"mede_falta", Medir, FaltaOrigem, ENOENT, "", false},
    {"mede_pasta", Medir, PastaComoOrigem, 0, "", true},
    {"mede_caminho_longo", Medir, OrigemLonga, ENAMETOOLONG, "", false},
};

// Brings a path from FormaWindows back to the form the host's file calls understand, and leaves
// ordinary paths as they are.
std::string SemDrive(std::string caminho) {
    if (caminho.size() > 1 && caminho[1] == ':') caminho = caminho.substr(2);
    for (char &c : caminho)
        if (c == '\\') c = '/';
    return caminho;
}

// Names in a folder other than the ones the test made itself.
std::set<std::string> Nomes(const std::string &pasta) {
    std::set<std::string> nomes;
    // A folder that can't be opened gives an empty set.
    if (DIR *d = opendir(pasta.c_str())) {
        while (dirent *e = readdir(d))
            if (strcmp(e->d_name, ".") && strcmp(e->d_name, "..")) nomes.insert(e->d_name);
        closedir(d);
    }
    return nomes;
}

class ArquivosTabela : public ::testing::TestWithParam<CasoArquivo> {};

TEST_P(ArquivosTabela, ResultadoMensagemEArquivosDepois) {
    const CasoArquivo &caso = GetParam();
    PastaTemporaria pasta;
    std::string origem, destino;
    caso.preparar(pasta, origem, destino);
    // Taken after the preparer ran, so that its files count as expected and anything new beyond
    // the destination is a leftover.
    std::set<std::string> antes = Nomes(pasta.caminho);
    // The old text shows whether a successful call leaves the message alone. The buffer is large
    // enough for the 5000-character names to appear uncut.
    char msg[10000] = "anterior";
    TrechoLog log;
    int resultado;
    std::string esperada, codigo;
    if (caso.operacao == Medir) {
        std::string nome = origem;
        // Impossible sizes as markers: a failed call must leave both outputs unchanged.
        int mais = -5, menos = -5;
        resultado = ObterTamanhoArquivo(&nome[0], &mais, &menos, msg, sizeof msg);
        if (caso.erro == 0) {
            struct stat st;
            ASSERT_EQ(0, stat(nome.c_str(), &st));
            EXPECT_EQ(0, mais);
            // A folder measures 0, even though stat reports a size for it.
            EXPECT_EQ(S_ISDIR(st.st_mode) ? 0 : (int)st.st_size, menos);
        } else {
            EXPECT_EQ(-5, mais);
            EXPECT_EQ(-5, menos);
        }
        esperada = "N\xE3o consegue executar stat em " + nome + "!\n";
        codigo = "E#C0716: ";
    } else {
        // The functions take writable char pointers, so they work on copies and the expected
        // message is built from the untouched names. It must quote the paths as passed, drive and
        // backslashes included.
        std::string o = origem, d = destino;
        if (caso.operacao == Mover) {
            resultado = MoverArquivo(&o[0], &d[0], msg, sizeof msg);
            esperada = "N\xE3o conseguiu mover arquivo ";
            codigo = "E#C0709: ";
        } else {
            resultado = CopiarArquivo(&o[0], &d[0], caso.operacao == CopiarSemSubstituir, msg,
                                      sizeof msg);
            esperada = "N\xE3o conseguiu copiar arquivo ";
            codigo = "E#C0710: ";
        }
        esperada += origem + " para " + destino + "!\n" + TextoSistema(caso.erro) + "\n";
    }
    if (caso.erro == 0) {
        EXPECT_EQ(0, resultado);
        EXPECT_STREQ("anterior", msg);
        // This prefix is shared by the three codes above, so one search rules out an error line
        // from any of the operations.
        EXPECT_EQ(std::string::npos, log.Novo().find("E#C07"));
    } else {
        EXPECT_EQ(-1, resultado);
        EXPECT_EQ(esperada, msg);
        EXPECT_NE(std::string::npos, log.Novo().find(codigo)) << log.Novo();
    }
    if (caso.operacao == Medir) return;
    std::string d = SemDrive(destino);
    if (caso.destinoDepois == "-") {
        EXPECT_FALSE(ArquivoExiste(d));
    } else if (!caso.destinoDepois.empty()) {
        EXPECT_EQ(caso.destinoDepois, LerArquivoInteiro(d));
    }
    if (caso.origemFica) EXPECT_TRUE(ArquivoExiste(SemDrive(origem)));
    else EXPECT_FALSE(ArquivoExiste(SemDrive(origem)));
    // No temporary file is left beside the destination.
    std::set<std::string> depois = Nomes(pasta.caminho);
    // The destination may be new; any other new name would be a temporary file that was not
    // removed.
    for (const std::string &nome : depois)
        EXPECT_TRUE(antes.count(nome) || pasta / nome == d) << "sobrou " << nome;
}

INSTANTIATE_TEST_SUITE_P(Operacoes, ArquivosTabela, ::testing::ValuesIn(CasosArquivo),
                         [](const auto &info) { return std::string(info.param.nome); });

TEST(ArquivosTeste, CopiaGuardaPermissoesEHoraDaOrigem) {
    PastaTemporaria pasta;
    std::string origem = pasta / "o", destino = pasta / "d";
    EscreverArquivoInteiro(origem, Conteudo);
    chmod(origem.c_str(), 0640);
    // The first entry is the access time and the second the modification time, which is the one
    // checked. It is set after the contents are written, since writing would move it to the
    // present.
    struct timespec tempos[2] = {{1000000000, 0}, {1234567890, 0}};
    utimensat(AT_FDCWD, origem.c_str(), tempos, 0);
    char msg[512] = "";
    ASSERT_EQ(0, CopiarArquivo(&origem[0], &destino[0], 1, msg, sizeof msg)) << msg;
    struct stat st;
    ASSERT_EQ(0, stat(destino.c_str(), &st));
    // The mask removes the file type bits and keeps the permission and special bits.
    EXPECT_EQ(0640u, st.st_mode & 07777);
    EXPECT_EQ(1234567890, st.st_mtim.tv_sec);
}

TEST(ArquivosTeste, TamanhoAcimaDeUmBilhaoEmDuasPartes) {
    PastaTemporaria pasta;
    struct Caso {
        int64_t tamanho;
        int mais, menos;
        const char *linha;
    } casos[] = {
        {3000000007LL, 3, 7, "  retornou ObterTamanhoArquivo: Mais: 3 Menos: 000000007\r\n"},
        {999999999LL, 0, 999999999, "Mais: 0 Menos: 999999999\r\n"},
        {1000000000LL, 1, 0, "Mais: 1 Menos: 000000000\r\n"},
        {0, 0, 0, "Mais: 0 Menos: 000000000\r\n"},
    };
    for (const Caso &caso : casos) {
        std::string nome = pasta / "esparso";
        int d = open(nome.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0644);
        ASSERT_GE(d, 0);
        // Extending by ftruncate makes a sparse file, so three billion bytes take almost no disk
        // space.
        ASSERT_EQ(0, ftruncate(d, caso.tamanho));
        close(d);
        int mais = -1, menos = -1;
        char msg[100] = "";
        TrechoLog log;
        ASSERT_EQ(0, ObterTamanhoArquivo(&nome[0], &mais, &menos, msg, sizeof msg));
        EXPECT_EQ(caso.mais, mais);
        EXPECT_EQ(caso.menos, menos);
        EXPECT_NE(std::string::npos, log.Novo().find(caso.linha)) << log.Novo();
    }
}

// Copies a file of 256 KiB into a folder that takes less: the copy fails
// with the system's text, no destination and no temporary file remain, and
// an existing destination keeps its bytes.
void CopiarParaSistemaCheio(const std::string &origem, const std::string &pasta, int erroEsperado) {
    std::string novo = pasta + "/novo.dat", existente = pasta + "/existente.dat";
    EscreverArquivoInteiro(existente, Antigo);
    // Replacement is allowed for both, so the second file keeps its old bytes only if a failing
    // copy leaves the destination alone until the new contents are complete.
    for (const std::string &destino : {novo, existente}) {
        char msg[1000] = "";
        std::string o = origem, d = destino;
        EXPECT_EQ(-1, CopiarArquivo(&o[0], &d[0], 0, msg, sizeof msg));
        EXPECT_EQ("N\xE3o conseguiu copiar arquivo " + origem + " para " + destino + "!\n" +
                      TextoSistema(erroEsperado) + "\n",
                  msg);
    }
    EXPECT_FALSE(ArquivoExiste(novo));
    EXPECT_EQ(Antigo, LerArquivoInteiro(existente));
    EXPECT_EQ(std::set<std::string>{"existente.dat"}, Nomes(pasta));
}

TEST(ArquivosTeste, SistemaDeArquivosCheioNaoDeixaCopiaParcial) {
    PastaTemporaria pasta;
    std::string origem = pasta / "grande.dat";
    EscreverArquivoInteiro(origem, std::string(256 * 1024, 'g'));
    PastaMontada pequena(pasta.caminho, 64);
    if (pequena.ok) {
        CopiarParaSistemaCheio(origem, pequena.caminho, ENOSPC);
        return;
    }
    // Without a file system of its own, a child process limited in file
    // size stands in for it.
    mkdir((pasta / "limitada").c_str(), 0755);
    pid_t filho = fork();
    ASSERT_GE(filho, 0);
    if (filho == 0) {
        // Going over the file size limit normally kills the process with SIGXFSZ. Ignoring the
        // signal lets the write fail with EFBIG instead, which the copy can report.
        signal(SIGXFSZ, SIG_IGN);
        // 64 KiB is below the 256 KiB source, which the parent has already written, and far above
        // the few bytes of existente.dat that the child still has to create.
        struct rlimit limite = {64 * 1024, 64 * 1024};
        setrlimit(RLIMIT_FSIZE, &limite);
        CopiarParaSistemaCheio(origem, pasta / "limitada", EFBIG);
        // The child's failed expectations are unknown to the parent, so they travel as the exit
        // status. _exit ends the child here, before it could return into the test runner and
        // repeat its work.
        _exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    int status = 0;
    waitpid(filho, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST(ArquivosTeste, MoveParaOutroSistemaDeArquivos) {
    PastaTemporaria pasta;
    // Declared after pasta and so destroyed before it, while the folder passed to it still exists.
    PastaMontada outra(pasta.caminho, 1024);
    if (!outra.ok) GTEST_SKIP() << "no second file system can be mounted here";
    struct Caso {
        std::string origem, destino;
        int erro;
    } casos[] = {
        {pasta / "arquivo.dat", outra.caminho + "/movido.dat", 0},
        {pasta / "existente.dat", outra.caminho + "/ja_existe.dat", EEXIST},
        {pasta / "pasta", outra.caminho + "/pasta", EXDEV},
    };
    EscreverArquivoInteiro(pasta / "arquivo.dat", Conteudo);
    EscreverArquivoInteiro(pasta / "existente.dat", Conteudo);
    EscreverArquivoInteiro(outra.caminho + "/ja_existe.dat", Antigo);
    mkdir((pasta / "pasta").c_str(), 0755);
    for (const Caso &caso : casos) {
        std::string o = caso.origem, d = caso.destino;
        char msg[1000] = "";
        int resultado = MoverArquivo(&o[0], &d[0], msg, sizeof msg);
        if (caso.erro == 0) {
            EXPECT_EQ(0, resultado) << msg;
            EXPECT_FALSE(ArquivoExiste(caso.origem));
            EXPECT_EQ(Conteudo, LerArquivoInteiro(caso.destino));
        } else {
            EXPECT_EQ(-1, resultado);
            EXPECT_EQ("N\xE3o conseguiu mover arquivo " + caso.origem + " para " + caso.destino +
                          "!\n" + TextoSistema(caso.erro) + "\n",
                      msg);
            EXPECT_TRUE(ArquivoExiste(caso.origem));
        }
    }
    // The refused move must not have touched the file already at the destination.
    EXPECT_EQ(Antigo, LerArquivoInteiro(outra.caminho + "/ja_existe.dat"));
}

TEST(ArquivosTeste, LinhasDeTraco) {
    PastaTemporaria pasta;
    std::string o = pasta / "o", d = pasta / "d";
    EscreverArquivoInteiro(o, "x");
    char msg[100];
    int mais, menos;
    TrechoLog log;
    // The three calls form a chain: the copy creates d, the move turns it into m, and the last
    // call measures m. Changing their order would make the later ones fail.
    CopiarArquivo(&o[0], &d[0], 1, msg, sizeof msg);
    std::string m = pasta / "m";
    MoverArquivo(&d[0], &m[0], msg, sizeof msg);
    ObterTamanhoArquivo(&m[0], &mais, &menos, msg, sizeof msg);
    char esperado[3][400];
    // The trace prints pointers in hex, cut to their low 32 bits: 0x7ffc12345678 appears as
    // 12345678.
    unsigned pm = (unsigned)(uintptr_t)msg;
    snprintf(esperado[0], sizeof esperado[0], ".3]:CopiarArquivo(%s, %s, 1, %x, 100)\r\n", o.c_str(),
             d.c_str(), pm);
    snprintf(esperado[1], sizeof esperado[1], ".3]:MoverArquivo(%s, %s, %x, 100)\r\n", d.c_str(),
             m.c_str(), pm);
    snprintf(esperado[2], sizeof esperado[2], ".3]:ObterTamanhoArquivo(%s, %x, %x, %x, 100)\r\n",
             m.c_str(), (unsigned)(uintptr_t)&mais, (unsigned)(uintptr_t)&menos, pm);
    std::string novo = log.Novo();
    for (const char *linha : esperado) EXPECT_NE(std::string::npos, novo.find(linha)) << linha;
}

}  // namespace

namespace {

// A file its reader has no right to: run as a user without rights, the
// copy and the line reader report the system's refusal and leave nothing.
TEST(ArquivosTeste, ArquivoSemPermissaoDeLeitura) {
    // Root reads files whatever their mode, so the child must give up root for the refusal to
    // occur, and only root can switch to another user.
    if (geteuid() != 0) GTEST_SKIP() << "needs root to become a user without rights";
    PastaTemporaria pasta;
    // Opens the folder to the other user, so the destination could be created there and the
    // refusal can come only from the source file.
    chmod(pasta.caminho.c_str(), 0777);
    std::string origem = pasta / "fechado.dat", destino = pasta / "copia.dat";
    EscreverArquivoInteiro(origem, Conteudo);
    chmod(origem.c_str(), 0);
    int canal[2];
    ASSERT_EQ(0, pipe(canal));
    pid_t filho = fork();
    ASSERT_GE(filho, 0);
    if (filho == 0) {
        close(canal[0]);
        // The group goes first, because a process that has given up root may no longer change it.
        // Setting the real, effective and saved ids together leaves no way back, and exit code 2
        // fails the parent's status check.
        if (setresgid(65534, 65534, 65534) != 0 || setresuid(65534, 65534, 65534) != 0) _exit(2);
        std::string o = origem, d = destino;
        char msgCopia[1000] = "", msgAbrir[1000] = "";
        int copia = CopiarArquivo(&o[0], &d[0], 0, msgCopia, sizeof msgCopia);
        int abrir = AbrirArquivoBinario(&o[0], msgAbrir, sizeof msgAbrir);
        // Sends both results and both messages as one text separated by bars, so the parent can
        // compare them in a single assertion.
        dprintf(canal[1], "%d|%s|%d|%s", copia, msgCopia, abrir, msgAbrir);
        _exit(0);
    }
    // The parent closes its writing end before reading. Otherwise a child that died without
    // writing would leave the read waiting forever.
    close(canal[1]);
    char resposta[3000] = "";
    ssize_t n = read(canal[0], resposta, sizeof resposta - 1);
    // The read leaves one byte free for this terminator, and an error or an empty pipe gives an
    // empty string.
    resposta[n > 0 ? n : 0] = '\0';
    close(canal[0]);
    int status = 0;
    waitpid(filho, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // The two functions word the same errno differently: the copy ends with TextoSistema and a
    // line end, the opener with the text from MensagensErrno.
    EXPECT_EQ("-1|N\xE3o conseguiu copiar arquivo " + origem + " para " + destino + "!\n" +
                  TextoSistema(EACCES) + "\n|-1|Erro na abertura do arquivo " + origem + "\n" +
                  MensagensErrno(EACCES),
              resposta);
    EXPECT_FALSE(ArquivoExiste(destino));
    EXPECT_EQ((std::set<std::string>{"fechado.dat"}), Nomes(pasta.caminho));
}

}  // namespace
