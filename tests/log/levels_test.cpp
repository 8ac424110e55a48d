// Level rules, memory log, banners, naming and the host's switch, each run
// in a fresh process and compared with the whole log file.
#include "processo_novo.h"
#include "support/fixtures.h"

#include <Vormelio.h>

#include "log/log.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <stdlib.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

// The # operator turns the argument into text and adjacent literals join at compile time, so these
// macros need plain numbers, not variables. D stands where Normalizar replaces the date and time.
#define INICIO(n) "\nINICIO DO LOG nivel " #n " em D\n\n"
#define PARADO "\nLOG FOI PARADO em D\n\n\n\n\n\n"
#define MUDOU(a, b) "\nNIVEL DO LOG mudou de " #a " para " #b " em D\n\n"
#define MEMORIA(n) "\n******** IMPRESSAO DE LOG EM MEMORIA " #n " mensagens ********\n\n"
#define FIM_MEMORIA "\n******** Fim da IMPRESSAO DE LOG EM MEMORIA ********\n\n"

namespace {

struct Cenario {
    const char *nome;
    // Runs inside the child process, so changes to NivelLog or the environment do not reach the
    // next scenario.
    std::function<void()> passos;
    const char *programa;  // the log file's program name
    const char *esperado;  // normalised file contents; null: no file at all
    const char *erro;      // standard error ("{pasta}" and "{pid}" filled in)
};

// Skips names that begin with a dot, which leaves out "." and ".." as well. A folder that cannot
// be opened gives an empty list, and the order is whatever readdir returns.
std::vector<std::string> Arquivos(const std::string &pasta) {
    std::vector<std::string> nomes;
    if (DIR *d = opendir(pasta.c_str())) {
        while (dirent *e = readdir(d))
            if (e->d_name[0] != '.') nomes.push_back(e->d_name);
        closedir(d);
    }
    return nomes;
}

std::string Preencher(std::string texto, const std::string &pasta, int pid) {
    // Searches again from the start after each replacement, so the inserted path must not itself
    // contain the mark or the loop would not end. 7 and 5 are the lengths of the two marks.
    for (size_t i; (i = texto.find("{pasta}")) != std::string::npos;) texto.replace(i, 7, pasta);
    for (size_t i; (i = texto.find("{pid}")) != std::string::npos;)
        texto.replace(i, 5, std::to_string(pid));
    return texto;
}

// Lets string literals go to functions that take a char *. It only removes const: the characters
// must still not be written to.
char *T(const char *texto) { return const_cast<char *>(texto); }

const Cenario cenarios[] = {
    {"trace_held_at_level_0_is_replayed_before_the_error",
     [] {
         GravarLog(3, "  a(%s, %x, %d)\n", "x", 255, 7);
         GravarLog(3, "  b\n");
         // Level 9 is too high to be held, so the memory banner counts three messages and not
         // four.
         GravarLog(9, "nove\n");
         GravarLog(3, "  c\n");
         GravarLog(0, "E#C2206: %s\n", "falha");
     },
     "Vormelio",
     MEMORIA(3) "<3>  a(x, ff, 7)\n<3>  b\n<3>  c\n" FIM_MEMORIA "<0>E#C2206: falha\n", ""},
    {"trace_alone_creates_no_file", [] { GravarLog(3, "a\n"); GravarLog(7, "b\n"); }, "Vormelio",
     nullptr, ""},
    {"first_line_at_level_0_gets_the_start_banner", [] { GravarLog(0, "erro\n"); }, "Vormelio",
     INICIO(0) "<0>erro\n", ""},
    {"ligar_log_names_the_file_after_the_program",
     [] {
         LigarLog(T("c:\\prog\\caixa.exe"), 3);
         GravarLog(3, "x\n");
         // Above the level, so it is dropped; the level has not changed since the last line, so no
         // banner appears either.
         GravarLog(4, "acima\n");
     },
     "caixa", INICIO(3) "<3>x\n", ""},
    {"ligar_log_keeps_29_characters_of_the_name",
     [] {
         // Forty characters are given; the 26 letters and "012" make the 29 that stay.
         LigarLog(T("abcdefghijklmnopqrstuvwxyz0123456789ABCD"), 2);
         GravarLog(1, "x\n");
     },
     "abcdefghijklmnopqrstuvwxyz012", INICIO(2) "<1>x\n", ""},
    {"ligar_log_takes_a_slash_path_too",
     [] {
         // Only the last extension is removed, so "caixa.bin.exe" keeps its ".bin".
         LigarLog(T("/opt/host/caixa.bin.exe"), 3);
         GravarLog(3, "x\n");
     },
     "caixa.bin", INICIO(3) "<3>x\n", ""},
    {"ligar_log_with_null_name_keeps_the_name",
     [] {
         LigarLog(nullptr, 3);
         GravarLog(3, "x\n");
     },
     "Vormelio", INICIO(3) "<3>x\n", ""},
    {"level_falling_to_0_writes_the_stop_banner_and_holds_lines",
     [] {
         LigarLog(T("caixa"), 3);
         GravarLog(3, "a\n");
         // The level is set directly, without LigarLog. The log notices at the next line, writes
         // the stop banner into the open file and holds b until c brings it out.
         NivelLog = 0;
         GravarLog(3, "b\n");
         GravarLog(0, "c\n");
     },
     "caixa", INICIO(3) "<3>a\n" PARADO MEMORIA(1) "<3>b\n" FIM_MEMORIA "<0>c\n", ""},
    {"line_above_a_changed_level_gets_the_change_banner",
     [] {
         GravarLog(0, "a\n");
         NivelLog = 5;
         // Above even the new level, so b itself is not written, but it is the line that reveals
         // the change and brings the banner. By the time c is written the change is settled and no
         // second banner follows.
         GravarLog(7, "b\n");
         GravarLog(3, "c\n");
     },
     "Vormelio", INICIO(0) "<0>a\n" MUDOU(0, 5) "<3>c\n", ""},
    {"line_within_a_raised_level_gets_the_start_banner",
     [] {
         LigarLog(T("caixa"), 3);
         GravarLog(3, "a\n");
         NivelLog = 5;
         // Within the raised level, so the change shows as a start banner with the new number, in
         // the same file and after the earlier line.
         GravarLog(4, "b\n");
     },
     "caixa", INICIO(3) "<3>a\n" INICIO(5) "<4>b\n", ""},
    {"level_8_and_empty_lines_are_not_held",
     [] {
         GravarLog(8, "oito\n");
         // An empty line must not count as held, or x would come out behind a memory banner.
         EscreverLog(3, "", 0);
         GravarLog(0, "x\n");
     },
     "Vormelio", "<0>x\n", ""},
    {"negative_level_writes_and_holds_nothing",
     [] {
         LigarLog(T("caixa"), -1);
         // At a negative level even a level 0 line is dropped. That b was not held either shows
         // later, when c arrives without a memory banner.
         GravarLog(0, "a\n");
         GravarLog(3, "b\n");
         LigarLog(nullptr, 0);
         GravarLog(0, "c\n");
     },
     "caixa", INICIO(0) "<0>c\n", ""},
    {"third_ligar_log_ignores_its_name_and_recreates_the_file",
     [] {
         LigarLog(T("um"), 3);
         GravarLog(3, "a\n");
         // With a file open this call switches the log off, whatever level and name it gives, so
         // the next line is lost. The third call switches it on again at level 5, under the name
         // from the first call, and the recreated file no longer has a.
         LigarLog(T("desliga"), 9);
         GravarLog(0, "sem arquivo\n");
         LigarLog(T("outro"), 5);
         GravarLog(5, "b\n");
     },
     "um", INICIO(5) "<5>b\n", ""},
    {"ligar_log_level_0_after_an_open_recreates_the_file",
     [] {
         GravarLog(0, "a\n");
         LigarLog(nullptr, 0);
         GravarLog(0, "b\n");
     },
     "Vormelio", "<0>b\n", ""},
    {"switched_off_with_held_lines_reports_status_failure_and_keeps_them",
     [] {
         LigarLog(nullptr, 3);
         GravarLog(3, "a\n");
         // The second call switches the log off, so m is held. The level 0 line then finds m
         // waiting but no open file: it reports on standard error and is lost, while m stays in
         // memory and is replayed when c opens the file again.
         LigarLog(nullptr, 3);
         GravarLog(3, "m\n");
         GravarLog(0, "perdida\n");
         LigarLog(nullptr, 3);
         GravarLog(3, "c\n");
     },
     "Vormelio", MEMORIA(1) "<3>m\n" FIM_MEMORIA INICIO(3) "<3>c\n",
     "Vormelio: Erro na execucao de fstat64() em {pasta}/Vormelio_{pid}!\nBad file descriptor\n"},
    {"dirlog_changed_after_the_first_open_changes_nothing",
     [] {
         GravarLog(0, "a\n");
         // The folder was settled when the first line opened the file, so the new value must be
         // ignored both here and when the file is recreated.
         setenv("DIRLOG", "/nenhuma/pasta", 1);
         LigarLog(nullptr, 0);
         GravarLog(0, "b\n");
     },
     "Vormelio", "<0>b\n", ""},
    {"reopen_request_recreates_the_file",
     [] {
         LigarLog(nullptr, 3);
         GravarLog(3, "a\n");
         // The file is recreated, so a is gone; the level stays the same and b comes without a new
         // start banner.
         PedirReaberturaLog();
         GravarLog(3, "b\n");
     },
     "Vormelio", "<3>b\n", ""},
    {"evento_log_writes_the_host_text",
     [] {
         EventoLog(0, T("inicio"));
         EventoLog(0, nullptr);
         // Level 1 is above the current level 0, so this event is held like any other line and
         // comes out just before "fim".
         EventoLog(1, T("guardado"));
         GravarLog(0, "fim\n");
     },
     "Vormelio",
     INICIO(0) "<0>******* inicio\n<0>******* (null)\n" MEMORIA(1) "<1>******* guardado\n" FIM_MEMORIA
               "<0>fim\n",
     ""},
};

class NiveisDoLog : public ::testing::TestWithParam<Cenario> {};

TEST_P(NiveisDoLog, FileHoldsExactlyTheExpectedLines) {
    const Cenario &c = GetParam();
    PastaTemporaria pasta;
    Execucao e = EmProcessoNovo(c.passos, pasta.caminho.c_str());
    ASSERT_TRUE(e.terminou);
    std::string arquivo = ArquivoLogDe(pasta.caminho, c.programa, e.pid);
    // A null expectation means the folder must stay empty; otherwise exactly one file may exist,
    // so a log written under a second name fails too.
    if (!c.esperado) {
        EXPECT_TRUE(Arquivos(pasta.caminho).empty());
    } else {
        ASSERT_TRUE(ArquivoExiste(arquivo)) << arquivo;
        EXPECT_EQ(Normalizar(LerArquivoInteiro(arquivo), e.pid), c.esperado);
        EXPECT_EQ(Arquivos(pasta.caminho).size(), 1u);
    }
    // Compared whole, so a scenario with an empty erro also requires that the log says nothing on
    // standard error.
    EXPECT_EQ(e.erro, Preencher(c.erro, pasta.caminho, e.pid));
}

INSTANTIATE_TEST_SUITE_P(Log, NiveisDoLog, ::testing::ValuesIn(cenarios),
                         [](const ::testing::TestParamInfo<Cenario> &i) { return std::string(i.param.nome); });

TEST(LogEvento, WritesItsTwoLinesWithTheTextCutTo255) {
    PastaTemporaria pasta;
    Execucao e = EmProcessoNovo(
        [] {
            LigarLog(nullptr, 3);
            LogEvento("x=%d", 5);
            // The cut applies to the formatted text alone: 255 of the 300 letters stay, after the
            // "evento: " label and with the closing line feed kept.
            LogEvento("%s", std::string(300, 'a').c_str());
        },
        pasta.caminho.c_str());
    ASSERT_TRUE(e.terminou);
    EXPECT_EQ(Normalizar(LerArquivoInteiro(ArquivoLogDe(pasta.caminho, "Vormelio", e.pid)), e.pid),
              INICIO(3) "<3>LogEvento()\n<3>evento: x=5\n<3>LogEvento()\n<3>evento: " +
                  std::string(255, 'a') + "\n");
}

}  // namespace
