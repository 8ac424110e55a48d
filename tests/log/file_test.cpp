// The log file's place and bytes: line prefix, CRLF and Windows-1252 bytes,
// the folder choice, the failure path, truncation and the memory log's pool.
#include "processo_novo.h"
#include "support/fixtures.h"

#include <Vormelio.h>

#include "log/log.h"

#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <string>

namespace {


TEST(LinhaDoLog, PrefixIsLocalTimeThreadAndLevelAndLineFeedsBecomeCrlf) {
    PastaTemporaria pasta;
    time_t antes = time(nullptr);
    Execucao e = EmProcessoNovo(
        [] {
            LigarLog(nullptr, 3);
            GravarLog(3, "  Não\nsegunda");
            // The first message has no closing line feed, so this second prefix lands on the same
            // line as "segunda"; the normalised text then reads "segunda<2>fim".
            GravarLog(2, "%s\n", "fim");
        },
        pasta.caminho.c_str());
    time_t depois = time(nullptr);
    ASSERT_TRUE(e.terminou);
    std::string bytes = LerArquivoInteiro(ArquivoLogDe(pasta.caminho, "Vormelio", e.pid));

    int dia, mes, ano, hora, minuto, segundo;
    // White space in a sscanf format matches any run of white space, so this check reads the
    // numbers of the banner without proving its CRLF bytes. The search for "\r\n\r\n" below does
    // that.
    ASSERT_EQ(sscanf(bytes.c_str(), "\r\nINICIO DO LOG nivel 3 em %2d/%2d/%4d %2d:%2d:%2d\r\n\r\n", &dia,
                     &mes, &ano, &hora, &minuto, &segundo),
              6);
    // The file opens with a single CRLF, so the first double one is the end of the banner and the
    // first log line starts four bytes after it.
    size_t inicio = bytes.find("\r\n\r\n") + 4;
    std::string linha = bytes.substr(inicio);
    int d, m, h, mi, s, ms, thread, nivel, lido = 0;
    // %n stores how many characters were read so far and does not count in the result, hence eight
    // for nine variables. lido becomes the offset where the message text begins.
    ASSERT_EQ(sscanf(linha.c_str(), "%2d/%2d %2d:%2d:%2d.%3d[%d.%d]:%n", &d, &m, &h, &mi, &s, &ms,
                     &thread, &nivel, &lido),
              8);
    EXPECT_EQ(lido, TamanhoPrefixo(e.pid, 3));
    // %2d would also accept one digit, so the fixed columns are checked apart: two-digit fields
    // put the slash at index 2, and "dd/mm hh:mm:ss" takes 14 characters, which puts the full stop
    // at index 14.
    EXPECT_EQ(linha[2], '/');
    EXPECT_EQ(linha.substr(14, 1), ".");
    // On Linux the first thread of a process has the process id as its thread id.
    EXPECT_EQ(thread, e.pid);
    EXPECT_EQ(nivel, 3);
    EXPECT_EQ(d, dia);
    EXPECT_EQ(m, mes);
    struct tm local;
    localtime_r(&antes, &local);
    if (local.tm_mday == localtime_r(&depois, &local)->tm_mday) {
        EXPECT_EQ(d, local.tm_mday);
        EXPECT_EQ(m, local.tm_mon + 1);
        EXPECT_EQ(ano, local.tm_year + 1900);
    }
    // Fourteen bytes: two leading blanks, N, the single byte E3, o, CR, LF and the seven letters
    // of "segunda".
    EXPECT_EQ(linha.substr((size_t)lido, 14), "  N\xE3o\r\nsegunda");
    EXPECT_EQ(Normalizar(linha, e.pid), "<3>  N\xE3o\nsegunda<2>fim\n");
}

TEST(PastaDoLog, WindowsFormDirlogIsFoundWithoutDriveAndWithSlashes) {
    PastaTemporaria pasta;
    // A folder /tmp/x is handed over as c:\tmp\x, while the file is looked for under the original
    // path, so the test passes only if the drive is dropped and the backslashes are turned.
    std::string windows = "c:" + pasta.caminho;
    for (char &c : windows)
        if (c == '/') c = '\\';
    Execucao e = EmProcessoNovo([] { GravarLog(0, "x\n"); }, windows.c_str());
    ASSERT_TRUE(e.terminou);
    EXPECT_EQ(Normalizar(LerArquivoInteiro(ArquivoLogDe(pasta.caminho, "Vormelio", e.pid)), e.pid),
              "\nINICIO DO LOG nivel 0 em D\n\n<0>x\n");
}

TEST(PastaDoLog, WithoutDirlogTheSystemTemporaryFolderKeepsItsTrailingSeparator) {
    struct stat st;
    if (stat("/temp", &st) == 0 && S_ISDIR(st.st_mode))
        GTEST_SKIP() << "/temp exists here and would take the log";
    PastaTemporaria pasta;
    // The status failure message shows the base name as it was built.
    Execucao e = EmProcessoNovo(
        [] {
            LigarLog(nullptr, 3);
            GravarLog(3, "a\n");
            // With a file already open this call closes it. The next line is above level 0 and is
            // held in memory, and the level 0 line after it then has something to flush but no
            // open descriptor, which provokes the status failure.
            LigarLog(nullptr, 0);
            GravarLog(3, "m\n");
            GravarLog(0, "x\n");
        },
        nullptr, pasta.caminho.c_str());
    ASSERT_TRUE(e.terminou);
    EXPECT_TRUE(ArquivoExiste(ArquivoLogDe(pasta.caminho, "Vormelio", e.pid)));
    // The folder's own separator and the one before the base name give two slashes. Path lookup
    // treats them as one, which is why the check above finds the file with a single slash.
    EXPECT_EQ(e.erro, "Vormelio: Erro na execucao de fstat64() em " + pasta.caminho + "//Vormelio_" +
                          std::to_string(e.pid) + "!\nBad file descriptor\n");
}

TEST(FalhaDoLog, MissingFolderReportsOnStderrResetsTheLevelAndWaitsForLigarLog) {
    PastaTemporaria pasta;
    std::string falta = pasta / "falta";
    Execucao e = EmProcessoNovo(
        [&] {
            LigarLog(nullptr, 3);
            GravarLog(3, "a\n");
            // Printed between the writes so that standard error shows both that the failed open
            // came first and that it had already set the level to 0.
            fprintf(stderr, "nivel=%d\n", (int)NivelLog);
            // This line is within the level, yet it must not try the folder again: the expected
            // standard error has one open failure, and b appears nowhere in the file.
            GravarLog(0, "b\n");
            GravarLog(3, "c\n");
            // The folder now exists, but c was already held before this point; it is LigarLog that
            // makes the log try to open again, on the next line written.
            mkdir(falta.c_str(), 0700);
            LigarLog(nullptr, 3);
            GravarLog(3, "d\n");
        },
        falta.c_str());
    ASSERT_TRUE(e.terminou);
    std::string arquivo = ArquivoLogDe(falta, "Vormelio", e.pid);
    EXPECT_EQ(e.erro, "E#C0503: Vormelio: Não conseguiu abrir arquivo " + arquivo +
                          ". Erro 2 - No such file or directory\nnivel=0\n");
    // The held line is replayed before the start banner of the new file. Lines a and b are lost,
    // so the memory banner counts one message.
    EXPECT_EQ(Normalizar(LerArquivoInteiro(arquivo), e.pid),
              "\n******** IMPRESSAO DE LOG EM MEMORIA 1 mensagens ********\n\n<3>c\n"
              "\n******** Fim da IMPRESSAO DE LOG EM MEMORIA ********\n\n"
              "\nINICIO DO LOG nivel 3 em D\n\n<3>d\n");
}

TEST(FalhaDoLog, FailedReopenReportsOnStderrAndResetsTheLevel) {
    PastaTemporaria pasta;
    std::string sub = pasta / "sub";
    ASSERT_EQ(mkdir(sub.c_str(), 0700), 0);
    Execucao e = EmProcessoNovo(
        [&] {
            LigarLog(nullptr, 3);
            GravarLog(3, "a\n");
            // The file has to go first because rmdir refuses a folder with entries. The process
            // can still hold its descriptor to the unlinked file, so nothing fails until a reopen
            // needs the missing folder.
            unlink(ArquivoLogDe(sub, "Vormelio", getpid()).c_str());
            rmdir(sub.c_str());
            PedirReaberturaLog();
            GravarLog(3, "b\n");
            fprintf(stderr, "nivel=%d\n", (int)NivelLog);
            // The level is 0 by now, so this line is held; without it the next one would have
            // nothing to flush and the fstat64 message would not be provoked.
            GravarLog(3, "c\n");
            GravarLog(0, "d\n");
        },
        sub.c_str());
    ASSERT_TRUE(e.terminou);
    // The held line c meets no open file at d: the status failure follows.
    EXPECT_EQ(e.erro, "E#C0505: Vormelio: Não conseguiu abrir arquivo " + ArquivoLogDe(sub, "Vormelio", e.pid) +
                          "\nnivel=0\nVormelio: Erro na execucao de fstat64() em " + sub + "/Vormelio_" +
                          std::to_string(e.pid) + "!\nBad file descriptor\n");
}

TEST(FalhaDoLog, BaseNameTooLongCreatesNoFileUnderACutName) {
    PastaTemporaria pasta;
    // Two existing folders, then a third whose name the 511 characters of
    // the base name would cut: the file must not land in the second one.
    std::string segunda = pasta / (std::string(200, 'a') + "/" + std::string(200, 'c'));
    // mkdir -p makes both long folders. Each name has 200 characters, within the 255 that Linux
    // file systems commonly allow for one name, so the total length is what fails.
    ASSERT_EQ(system(("mkdir -p " + segunda).c_str()), 0);
    // This folder is not created. Its path has 1+200+1+200+1+100 = 503 characters beyond the
    // temporary folder, and "/Vormelio_" with the process id takes it past 511.
    std::string dirlog = segunda + "/" + std::string(100, 'e');
    Execucao e = EmProcessoNovo([] { GravarLog(0, "x\n"); }, dirlog.c_str());
    ASSERT_TRUE(e.terminou);
    // rfind with position 0 can match only at the start, so this is a "begins with" test; the path
    // in the middle of the message is left unchecked.
    EXPECT_EQ(e.erro.rfind("E#C0503: Vormelio: N\xE3o conseguiu abrir arquivo ", 0), 0u) << e.erro;
    EXPECT_NE(e.erro.find(". Erro 36 - File name too long\n"), std::string::npos) << e.erro;
    // ls -A also lists names that begin with a dot, so even a hidden file left in the second
    // folder makes the shell test fail.
    EXPECT_EQ(system(("test -z \"$(ls -A " + segunda + ")\"").c_str()), 0);
}

struct Corte {
    // Also used as the suffix of the test name, so it may hold only letters, digits and
    // underscores.
    const char *nome;
    int alemDoLimite;  // text characters beyond the longest line that fits
    bool cortada;
};

class CorteDaLinha : public ::testing::TestWithParam<Corte> {};

TEST_P(CorteDaLinha, LineIsCutTo199998WithTheNoticeBeforeIt) {
    const Corte c = GetParam();
    PastaTemporaria pasta;
    Execucao e = EmProcessoNovo(
        [&] {
            LigarLog(nullptr, 3);
            // The prefix counts towards the limit and its length depends on the process id, so the
            // child works it out with its own. With a prefix of 28 characters, "exactly_fits"
            // sends 199970 and "one_over" 199971.
            int texto = 199998 - TamanhoPrefixo(getpid(), 3) + c.alemDoLimite;
            GravarLog(3, "%s", std::string((size_t)texto, 'x').c_str());
        },
        pasta.caminho.c_str());
    ASSERT_TRUE(e.terminou);
    std::string bytes = LerArquivoInteiro(ArquivoLogDe(pasta.caminho, "Vormelio", e.pid));
    std::string aviso = c.cortada ? "ATENÇÃO: O LOG FOI TRUNCADO em 200000 bytes!\n" : "";
    // A cut line keeps just the text that fits, whatever the excess: with a prefix of 28, both
    // "one_over" and "far_over" leave 199970 characters. An uncut line keeps all it was sent.
    int texto = 199998 - TamanhoPrefixo(e.pid, 3) + (c.cortada ? 0 : c.alemDoLimite);
    EXPECT_EQ(Normalizar(bytes, e.pid),
              "\nINICIO DO LOG nivel 3 em D\n\n" + aviso + "<3>" + std::string((size_t)texto, 'x'));
}

INSTANTIATE_TEST_SUITE_P(Log, CorteDaLinha,
                         ::testing::Values(Corte{"one_short", -1, false}, Corte{"exactly_fits", 0, false},
                                           Corte{"one_over", 1, true}, Corte{"far_over", 150000, true}),
                         [](const ::testing::TestParamInfo<Corte> &i) { return std::string(i.param.nome); });

struct Memoria {
    const char *nome;
    int tamanho;     // bytes of each held line
    int enviadas;    // lines of level 3 written at level 0
    int guardadas;   // lines the pool still holds
};

class MemoriaDoLog : public ::testing::TestWithParam<Memoria> {};

// Builds a numbered line of exactly tamanho bytes, line feed included: Mensagem(3, 12) is
// "m000003", four dots and a line feed. The number shows which lines survived. tamanho must be at
// least 8, or resize would cut into the number.
std::string Mensagem(int i, int tamanho) {
    char cabeca[16];
    snprintf(cabeca, sizeof cabeca, "m%06d", i);
    std::string m(cabeca);
    m.resize((size_t)tamanho - 1, '.');
    return m + "\n";
}

TEST_P(MemoriaDoLog, FullPoolGivesUpTheOldestMessagesWhole) {
    const Memoria c = GetParam();
    PastaTemporaria pasta;
    Execucao e = EmProcessoNovo(
        [&] {
            for (int i = 0; i < c.enviadas; i++) {
                std::string m = Mensagem(i, c.tamanho);
                // EscreverLog stores the bytes as given, without a prefix. So each held line has
                // exactly the size under test, and the expected text has no <3> before these
                // lines.
                EscreverLog(3, m.data(), (int)m.size());
            }
            // The child starts at level 0, so the lines above are held; this one is within the
            // level and makes the pool print itself first.
            GravarLog(0, "fim\n");
        },
        pasta.caminho.c_str());
    ASSERT_TRUE(e.terminou);
    std::string esperado = "\n******** IMPRESSAO DE LOG EM MEMORIA " + std::to_string(c.guardadas) +
                           " mensagens ********\n\n";
    // The oldest lines are the ones given up, so the survivors start at enviadas - guardadas. For
    // "longest_lines", 10240 / 391 leaves room for 26 whole lines of the 30 sent, and the first
    // one kept is m000004.
    for (int i = c.enviadas - c.guardadas; i < c.enviadas; i++) esperado += Mensagem(i, c.tamanho);
    esperado += "\n******** Fim da IMPRESSAO DE LOG EM MEMORIA ********\n\n<0>fim\n";
    std::string obtido = Normalizar(LerArquivoInteiro(ArquivoLogDe(pasta.caminho, "Vormelio", e.pid)), e.pid);
    EXPECT_EQ(obtido.size(), esperado.size());
    // The text can pass 5 MB, so it is compared as a plain condition and only its first 200
    // characters are shown on failure; EXPECT_EQ would print both strings.
    EXPECT_TRUE(obtido == esperado) << obtido.substr(0, 200);
}

// 10,240 blocks of 512 bytes: one block for 512 bytes, two for 513, 391 for
// the longest line.
INSTANTIATE_TEST_SUITE_P(Log, MemoriaDoLog,
                         ::testing::Values(Memoria{"one_block_lines", 512, 10250, 10240},
                                           Memoria{"two_block_lines", 513, 5130, 5120},
                                           Memoria{"longest_lines", 199998, 30, 26},
                                           Memoria{"room_to_spare", 1000, 100, 100}),
                         [](const ::testing::TestParamInfo<Memoria> &i) { return std::string(i.param.nome); });

struct Arquivamento {
    const char *nome;
    bool comPasta;
    bool nomeOcupado;
    // What ArquivarLog must return: 1 when the file was moved, 0 when no archive folder is set and
    // the log stays where it is.
    int resultado;
    const char *sufixo;
};

class ArquivarLogTeste : public ::testing::TestWithParam<Arquivamento> {};

TEST_P(ArquivarLogTeste, MovesTheLogUnderItsTimeIntoTheArchiveFolder) {
    const Arquivamento c = GetParam();
    PastaTemporaria pasta, arquivo;
    Execucao e = EmProcessoNovo(
        [&] {
            GravarLog(0, "a\n");
            if (c.comPasta) snprintf(PastaArquivoLog, sizeof PastaArquivoLog, "%s", arquivo.caminho.c_str());
            struct stat st;
            // The archive name is built from the log's last modification time, so it has to be
            // read before ArquivarLog moves the file away.
            stat(ArquivoLogDe(pasta.caminho, "Vormelio", getpid()).c_str(), &st);
            char nome[64];
            strftime(nome, sizeof nome, "%Y%m%d-%H%M%S", localtime(&st.st_mtime));
            std::string base = arquivo / ("Vormelio_" + std::to_string(getpid()) + "_" + nome);
            // Occupies the plain name beforehand, which must push the archived log to the same
            // name with "-00" before the extension.
            if (c.nomeOcupado) EscreverArquivoInteiro(base + ".LOG", "ocupado");
            fprintf(stderr, "r=%d %s\n", ArquivarLog(0), nome);
        },
        pasta.caminho.c_str());
    ASSERT_TRUE(e.terminou);
    ASSERT_EQ(e.erro.substr(0, 4), "r=" + std::to_string(c.resultado) + " ");
    // The time stamp is known only in the child, so it travels back on standard error after the
    // four characters "r=1 ". "%Y%m%d-%H%M%S" gives 8+1+6 = 15 characters.
    std::string quando = e.erro.substr(4, 15);
    std::string origem = ArquivoLogDe(pasta.caminho, "Vormelio", e.pid);
    std::string destino = arquivo / ("Vormelio_" + std::to_string(e.pid) + "_" + quando + c.sufixo);
    if (c.resultado) {
        EXPECT_FALSE(ArquivoExiste(origem));
        EXPECT_EQ(Normalizar(LerArquivoInteiro(destino), e.pid), "\nINICIO DO LOG nivel 0 em D\n\n<0>a\n");
    } else {
        EXPECT_TRUE(ArquivoExiste(origem));
    }
}

INSTANTIATE_TEST_SUITE_P(Log, ArquivarLogTeste,
                         ::testing::Values(Arquivamento{"no_folder_set", false, false, 0, ""},
                                           Arquivamento{"plain_name", true, false, 1, ".LOG"},
                                           Arquivamento{"name_taken", true, true, 1, "-00.LOG"}),
                         [](const ::testing::TestParamInfo<Arquivamento> &i) { return std::string(i.param.nome); });

}  // namespace
