// The log lines of the family: a trace line per call, the descriptor lines,
// and each failure as its code and message.
#include <gtest/gtest.h>

#include <stdarg.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "Vormelio.h"
#include "log/log_state.h"
#include "log/log.h"
#include "record_files_support.h"

namespace {

// Runs the record file functions through one sequence of calls and checks what they leave in the
// log. The fixture sends the log to a temporary folder at level 3, the test builds a table pairing
// calls with expected pieces of text, and a loop runs the table and searches the log text added by
// the entry at hand. The entries share one open file and the files on disk, so a later entry
// depends on what earlier ones created, wrote or closed, and their order must be kept.
class LogArquivosCripto : public ArquivosCriptoTeste {
protected:
    // DIRLOG is set before LigarLog, so the variable already names pastaLog when logging starts.
    // Level 3 has to agree with the prefix that Traco puts in front of its text.
    void SetUp() override {
        ArquivosCriptoTeste::SetUp();
        setenv("DIRLOG", pastaLog.caminho.c_str(), 1);
        char nome[] = "records";
        LigarLog(nome, 3);
    }
    // Logging stops while pastaLog still exists, since members are destroyed only after TearDown.
    // The call is skipped when the level is already 0.
    void TearDown() override {
        if (NivelLog != 0) LigarLog(nullptr, 0);
        ArquivosCriptoTeste::TearDown();
    }
    std::string ConteudoLog() {
        char arquivo[1024];
        NomeArquivoLog(arquivo, sizeof arquivo);
        return LerArquivoInteiro(arquivo);
    }
    PastaTemporaria pastaLog;
};

// The calls capture the test's locals by reference and run later, so those locals must outlive the
// table. An entry of linhas may be a whole trace line or just a piece, such as a code with its
// colon.
struct CasoLog {
    const char *descricao;
    std::function<void()> chamada;
    std::vector<std::string> linhas;  // each must appear in what the call logged
};

// A whole trace line as the log holds it: level 3, pointers as the low 32
// bits of their address in lower-case hexadecimal.
std::string Traco(const char *formato, ...) __attribute__((format(printf, 1, 2)));
// What the log puts before the level is left out, because the result is searched for inside the
// log. The closing line break makes surplus text show: "  FecharArquivoCripto()" becomes ".3]:
// FecharArquivoCripto()" plus CR and LF. Text beyond 1023 characters is cut.
std::string Traco(const char *formato, ...) {
    char texto[1024];
    va_list argumentos;
    va_start(argumentos, formato);
    vsnprintf(texto, sizeof texto, formato, argumentos);
    va_end(argumentos);
    return std::string(".3]:") + texto + "\r\n";
}

// Going through uintptr_t lets a 64-bit pointer be narrowed; a direct cast to unsigned would not
// compile there.
unsigned P(const void *ponteiro) { return (unsigned)(uintptr_t)ponteiro; }

TEST_F(LogArquivosCripto, EachCallLogsItsTraceAndEachFailureItsCode) {
    std::string dados = pasta / "dados.dat";
    std::string ausente = pasta / "ausente.dat";
    // One character over the longest lines that the round trip tests write: 255 for the plain and
    // agenda kinds, 203 for the extended one.
    std::string longa(256, 'x'), longaEx(204, 'x');
    std::string semPasta = pasta / "falta/novo.dat", agenda = pasta / "agenda.dat";
    SistemaPequeno sistema(64 * 1024, true);
    std::string cheio = sistema / "cheio.dat";
    const bool temCheio = sistema.montado;
    char linha[300];
    int lidos = 0;
    int tam = sizeof linha;
    char *m = msg;
    int t = sizeof msg;
    // 32 characters and a NUL, because the expected trace prints it with %s; the NUL bytes in
    // ValorExemplo would cut that text short.
    char valor[] = "0123456789abcdef0123456789abcdef";
    char complemento[] = "compl";
    // The expected texts are built here, before the calls run, so they can hold only paths,
    // addresses and sizes that are fixed by now.
    const std::vector<CasoLog> casos = {
        {"open of a missing file", [&] { AbrirArquivoCripto(&ausente[0], m, t); },
         {Traco("  AbrirArquivoCripto(%s, %x, %d)", ausente.c_str(), P(m), t),
          "E#C0101: Erro ao tentar abrir o arquivo " + ausente + "."}},
        {"writers without a file", [&] {
             GravarArquivoEncripto(complemento, m, t);
             GravarArquivoAgenda(complemento, m, t);
             GravarArquivoEncriptoEx(complemento, (unsigned char *)valor, complemento, m, t);
         },
         {Traco("  GravarArquivoEncripto(%x, %x, %d)", P(complemento), P(m), t),
          "E#C0116: Arquivo n\xE3o foi aberto!",
          Traco("  GravarArquivoAgenda(%x, %x, %d)", P(complemento), P(m), t), "E#C0124: ",
          Traco("  GravarArquivoEncriptoEx(%x, %s, compl, %x, %d)", P(complemento), valor, P(m), t),
          "E#C0120: "}},
        {"readers without a file", [&] {
             LerArquivoCripto(linha, tam, m, t, &lidos);
             LerArquivoAgenda(linha, tam, m, t, &lidos);
             LerArquivoCriptoEx(linha, tam, m, t, &lidos, nullptr, nullptr);
         },
         {Traco("  LerArquivoCripto(%x, %d, %x, %d, %x)", P(linha), tam, P(m), t, P(&lidos)),
          "E#C0102: ",
          Traco("  LerArquivoAgenda(%x, %d, %x, %d, %x)", P(linha), tam, P(m), t, P(&lidos)),
          "E#C0108: ",
          Traco("  LerArquivoCriptoEx(%x, %d, %x, %d, %x, 0, 0)", P(linha), tam, P(m), t,
                P(&lidos)),
          "E#C0105: "}},
        {"create", [&] { CriarArquivoEncripto(&dados[0], m, t); },
         {Traco("  CriarArquivoEncripto(%s, %x, %d)", dados.c_str(), P(m), t), "   Abriu arquivo[", "]: " + dados}},
        {"create again", [&] { CriarArquivoEncripto(&ausente[0], m, t); },
         {"E#C0113: J\xE1 existe arquivo " + dados + " aberto!"}},
        {"lines too long", [&] {
             GravarArquivoEncripto(&longa[0], m, t);
             GravarArquivoAgenda(&longa[0], m, t);
             GravarArquivoEncriptoEx(&longaEx[0], (unsigned char *)valor, complemento, m, t);
         },
         {"E#C0115: Linha tem 256 caracteres.", "E#C0123: Linha tem 256 caracteres.",
          "E#C0119: Linha tem 204 caracteres."}},
        {"a line and the close", [&] {
             GravarArquivoEncripto(complemento, m, t);
             FecharArquivoEncripto();
         },
         {Traco("  FecharArquivoEncripto()"), "   Fechando arquivo["}},
        {"open twice, read past a small buffer", [&] {
             AbrirArquivoCripto(&dados[0], m, t);
             AbrirArquivoCripto(&dados[0], m, t);
             // The record holds compl, which needs 6 bytes with its NUL, so 2 are too few.
             LerArquivoCripto(linha, 2, m, t, &lidos);
             FecharArquivoCripto();
         },
         {"E#C0100: J\xE1 existe arquivo " + dados + " aberto!",
          "E#C0104: N\xE3o tem espa\xE7o para guardar dados do arquivo " + dados + "!",
          "   Fechando arquivo[", Traco("  FecharArquivoCripto()")}},
        {"create fails", [&] { CriarArquivoEncripto(&semPasta[0], m, t); },
         {"E#C0114: Erro ao tentar criar o arquivo " + semPasta + "."}},
        {"records the reader refuses", [&] {
             FixarSerie(0x1234);
             AbrirArquivoCripto(&dados[0], m, t);
             LerArquivoCriptoEx(linha, 2, m, t, &lidos, nullptr, nullptr);
             AbrirArquivoCripto(&dados[0], m, t);
             // An agenda record has 4 more bytes after its first 256, so the single plain record
             // in this file ends too early.
             LerArquivoAgenda(linha, tam, m, t, &lidos);  // a 256-byte record
         },
         {"E#C0107: N\xE3o tem espa\xE7o para guardar dados do arquivo " + dados + "!",
          "E#C0110: Leitura incompleta no arquivo " + dados + "."}},
        {"agenda lines too long and of another volume", [&] {
             FixarSerie(0x1234);
             CriarArquivoEncripto(&agenda[0], m, t);
             GravarArquivoAgenda(complemento, m, t);
             FecharArquivoEncripto();
             AbrirArquivoCripto(&agenda[0], m, t);
             LerArquivoAgenda(linha, 2, m, t, &lidos);
             AbrirArquivoCripto(&agenda[0], m, t);
             // The record was written under 0x1234; changing the serial before the read makes it
             // foreign and brings E#C0112.
             FixarSerie(0x4321);
             LerArquivoAgenda(linha, tam, m, t, &lidos);
             FecharArquivoCripto();
         },
         {"E#C0111: N\xE3o tem espa\xE7o para guardar dados do arquivo " + agenda + "!",
          "E#C0112: Arquivo " + agenda + " inv\xE1lido."}},
        {"writes that fail", [&] {
             // Without the small file system nothing is called and the list of expected texts is
             // empty too, so the entry passes.
             if (!temCheio) return;
             CriarArquivoEncripto(&cheio[0], m, t);
             GravarArquivoEncripto(complemento, m, t);
             GravarArquivoAgenda(complemento, m, t);
             GravarArquivoEncriptoEx(complemento, (unsigned char *)valor, complemento, m, t);
             FecharArquivoEncripto();
         },
         temCheio ? std::vector<std::string>{"E#C0117: Erro de grava\xE7\xE3o no arquivo " + cheio + ".",
                                             "E#C0125: Erro de grava\xE7\xE3o no arquivo " + cheio + ".",
                                             "E#C0121: Erro de grava\xE7\xE3o no arquivo " + cheio + "."}
                  : std::vector<std::string>{}},
    };
    for (const CasoLog &caso : casos) {
        SCOPED_TRACE(caso.descricao);
        // Only text added after this point counts, so a trace logged by an earlier entry cannot
        // satisfy this one.
        size_t antes = ConteudoLog().size();
        caso.chamada();
        std::string novo = ConteudoLog().substr(antes);
        for (const std::string &esperada : caso.linhas)
            EXPECT_NE(std::string::npos, novo.find(esperada)) << esperada << "\nin:\n" << novo;
    }
}

}  // namespace
