// Refused writes, bad files, state rules, another volume and the extended
// check: a clear result and message, and no file left damaged.
#include <gtest/gtest.h>

#include <endian.h>
#include <fcntl.h>
#include <signal.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "Vormelio.h"
#include "common/errno_texts.h"
#include "common/host_info.h"
#include "record_files_support.h"
#include "recordfiles/record_files.h"

namespace {

const TipoRegistro TodosTipos[] = {Cripto, Agenda, CriptoEx};
// The accented letters of the messages are single Latin-1 bytes, written as escapes so that the
// encoding of this source cannot change what is compared.
const char NaoAberto[] = "Arquivo n\xE3o foi aberto!";

// A line length over the limit of its type and the exact message for it. The limit is 255 for two
// types and 203 for CriptoEx, whose record also holds the other fields.
struct CasoLinhaLonga {
    TipoRegistro tipo;
    int tamanho;
    const char *mensagem;
};

TEST_F(ArquivosCriptoTeste, LinesTooLongAreRefusedBeforeAnyByteIsWritten) {
    const CasoLinhaLonga casos[] = {
        {Cripto, 256, "Linha tem 256 caracteres.\n O m\xE1ximo permitido \xE9 255 caracteres."},
        {Cripto, 5000, "Linha tem 5000 caracteres.\n O m\xE1ximo permitido \xE9 255 caracteres."},
        {Agenda, 256, "Linha tem 256 caracteres.\n O m\xE1ximo permitido \xE9 255 caracteres."},
        {CriptoEx, 204, "Linha tem 204 caracteres.\n O m\xE1ximo permitido \xE9 203 caracteres."},
    };
    for (const CasoLinhaLonga &caso : casos) {
        const DescricaoTipo &d = Descricao(caso.tipo);
        SCOPED_TRACE(std::string(d.nome) + " " + std::to_string(caso.tamanho));
        std::string caminho = pasta / "longa.dat";
        std::string nome = caminho;
        // The call gets a copy of the path, so caminho remains as the reference for the checks.
        ASSERT_EQ(0, CriarArquivoEncripto(&nome[0], msg, sizeof msg)) << msg;
        ASSERT_EQ(0, Gravar(caso.tipo, "antes", msg, sizeof msg));
        EXPECT_EQ(-1, Gravar(caso.tipo, std::string(caso.tamanho, 'L'), msg, sizeof msg));
        EXPECT_STREQ(caso.mensagem, msg);
        // Measured with the file still open: exactly one record, 256 or 260 bytes by type, so the
        // refused line added nothing.
        EXPECT_EQ((size_t)d.tamanhoRegistro, LerArquivoInteiro(caminho).size());
        ASSERT_EQ(0, Gravar(caso.tipo, "depois", msg, sizeof msg)) << "the file stays open";
        FecharArquivoEncripto();
        EXPECT_EQ((size_t)(2 * d.tamanhoRegistro), LerArquivoInteiro(caminho).size());

        // Without a write file the length is still checked first.
        EXPECT_EQ(-1, Gravar(caso.tipo, std::string(caso.tamanho, 'L'), msg, sizeof msg));
        EXPECT_STREQ(caso.mensagem, msg);
        // A short line passes the length check, and so gets as far as the check for an open file.
        EXPECT_EQ(-1, Gravar(caso.tipo, "curta", msg, sizeof msg));
        EXPECT_STREQ(NaoAberto, msg);
    }
}

TEST_F(ArquivosCriptoTeste, ReadersWithoutReadFileSayItWasNotOpened) {
    for (TipoRegistro tipo : TodosTipos) {
        SCOPED_TRACE(Descricao(tipo).nome);
        char linha[10];
        // Starts at 99 so that the 0 expected below must have been written by the refused call.
        int lidos = 99;
        EXPECT_EQ(-1, Ler(tipo, linha, sizeof linha, msg, sizeof msg, &lidos));
        EXPECT_STREQ(NaoAberto, msg);
        EXPECT_EQ(0, lidos);
    }
    // Closing with nothing open counts as success. The fixture relies on this when it closes both
    // files before and after each test.
    EXPECT_EQ(0, FecharArquivoCripto());
    EXPECT_EQ(0, FecharArquivoEncripto());
}

TEST_F(ArquivosCriptoTeste, ALineLongerThanTheBufferClosesTheFile) {
    for (TipoRegistro tipo : TodosTipos) {
        // The line has 6 characters and needs 7 bytes with its terminator, so 6 is the largest
        // size that must fail. Zero and a negative size must be refused as well, not taken as a
        // large one.
        for (int tam : {6, 1, 0, -5}) {
            SCOPED_TRACE(std::string(Descricao(tipo).nome) + " tam " + std::to_string(tam));
            std::string caminho = pasta / "seis.dat";
            GravarArquivo(tipo, caminho, {"123456", "outra"});
            std::string nome = caminho;
            ASSERT_EQ(0, AbrirArquivoCripto(&nome[0], msg, sizeof msg)) << msg;
            // At least one byte is allocated even for sizes of 0 and below, so there is a mark to
            // check for a stray write.
            std::vector<char> buffer(tam > 0 ? tam : 1, '?');
            int lidos = 0;
            EXPECT_EQ(-1, Ler(tipo, buffer.data(), tam, msg, sizeof msg, &lidos));
            EXPECT_EQ("N\xE3o tem espa\xE7o para guardar dados do arquivo " + caminho + "!",
                      std::string(msg));
            // Nothing was copied, not even the part of the line that would fit.
            EXPECT_EQ(std::string(buffer.size(), '?'), std::string(buffer.data(), buffer.size()));
            // The second record was never read, yet the answer is now "not opened": the failure
            // above closed the file, and a caller cannot retry with a larger buffer without
            // opening it again.
            EXPECT_EQ(-1, Ler(tipo, buffer.data(), tam, msg, sizeof msg, &lidos));
            EXPECT_STREQ(NaoAberto, msg);
        }
    }
}

TEST_F(ArquivosCriptoTeste, AShortFinalRecordIsRefusedAndClosesTheFile) {
    for (TipoRegistro tipo : TodosTipos) {
        // One byte, some of the record, and all but its last byte: each length short of a full
        // record must be refused.
        for (int resto : {1, 100, Descricao(tipo).tamanhoRegistro - 1}) {
            const DescricaoTipo &d = Descricao(tipo);
            SCOPED_TRACE(std::string(d.nome) + " with " + std::to_string(resto) + " bytes more");
            std::string caminho = pasta / "curto.dat";
            GravarArquivo(tipo, caminho, {"inteira", "cortada"});
            std::string bytes = LerArquivoInteiro(caminho);
            // Keeps the first record whole and resto bytes of the second. For Agenda with 259,
            // that is 260 + 259 = 519 of the 520 bytes.
            EscreverArquivoInteiro(caminho, bytes.substr(0, d.tamanhoRegistro + resto));
            std::string nome = caminho;
            ASSERT_EQ(0, AbrirArquivoCripto(&nome[0], msg, sizeof msg)) << msg;
            char linha[300];
            int lidos = 0;
            EXPECT_EQ(0, Ler(tipo, linha, sizeof linha, msg, sizeof msg, &lidos));
            EXPECT_STREQ("inteira", linha);
            EXPECT_EQ(-1, Ler(tipo, linha, sizeof linha, msg, sizeof msg, &lidos));
            EXPECT_EQ("Leitura incompleta no arquivo " + caminho + ".", std::string(msg));
            // Here lidos gives the bytes found of the broken record, not the length of a line.
            EXPECT_EQ(resto, lidos);
            EXPECT_EQ(-1, Ler(tipo, linha, sizeof linha, msg, sizeof msg, &lidos));
            EXPECT_STREQ(NaoAberto, msg);
        }
    }
}

TEST_F(ArquivosCriptoTeste, AnExtendedRecordWithALengthAbove203IsRefused) {
    // 204 is the first length over the limit and 255 the largest that one byte holds.
    for (int tamanho : {204, 230, 255}) {
        SCOPED_TRACE(tamanho);
        std::string caminho = pasta / "ex.dat";
        GravarArquivo(CriptoEx, caminho, {"x"});
        std::string bytes = LerArquivoInteiro(caminho);
        // Byte 0 holds the line length unscrambled. These values are negative in a signed char, so
        // the reader has to take the byte as unsigned to report 204 and not -52.
        bytes[0] = (char)tamanho;
        EscreverArquivoInteiro(caminho, bytes);
        std::string nome = caminho;
        ASSERT_EQ(0, AbrirArquivoCripto(&nome[0], msg, sizeof msg)) << msg;
        char linha[300];
        char digesto[33];
        int lidos = 0;
        // A length that cannot be right is an error with a message, unlike a failed check value,
        // which gives 0 and no message.
        EXPECT_EQ(-1, LerArquivoCriptoEx(linha, sizeof linha, msg, sizeof msg, &lidos, digesto,
                                         nullptr));
        EXPECT_EQ("Registro inv\xE1lido no arquivo " + caminho + ": linha de " +
                      std::to_string(tamanho) + " caracteres.",
                  std::string(msg));
        // The bad length also closed the file, so records after it cannot be reached.
        EXPECT_EQ(-1, LerArquivoCriptoEx(linha, sizeof linha, msg, sizeof msg, &lidos, digesto,
                                         nullptr));
        EXPECT_STREQ(NaoAberto, msg);
    }
}

TEST_F(ArquivosCriptoTeste, AFlippedByteFailsTheExtendedCheck) {
    const std::string linhaGravada = "linha de teste";  // L = 14
    // Offsets in the record follow from L: the length at 0, the line at 1 to 14, valor at 15 to
    // 46, complemento at 47 to 58, the check value at 59 to 62. What follows from 63 on is not
    // covered by the check.
    const size_t L = linhaGravada.size();
    struct Caso {
        const char *onde;
        size_t posicao;
        // 1 when the check value matches the record and 0 when it does not; -1 is kept for errors
        // and the end of the file.
        int resultado;
    } casos[] = {
        {"length byte", 0, 0},
        {"first byte of the line", 1, 0},
        {"last byte of the line", L, 0},
        {"first byte of valor", 1 + L, 0},
        {"complemento", 1 + L + 32, 0},
        {"first byte of the check value", 1 + L + 44, 0},
        {"last byte of the check value", 1 + L + 47, 0},
        {"a byte that is not significant", 1 + L + 48, 1},
        {"the last byte of the record", 255, 1},
    };
    for (const Caso &caso : casos) {
        SCOPED_TRACE(caso.onde);
        std::string caminho = pasta / "check.dat";
        GravarArquivo(CriptoEx, caminho, {linhaGravada, linhaGravada});
        std::string bytes = LerArquivoInteiro(caminho);
        // Flips the lowest bit only. The length byte goes from 14 to 15, still within 203, so the
        // record reaches the check and is not refused for its length.
        bytes[caso.posicao] ^= 0x01;
        EscreverArquivoInteiro(caminho, bytes);
        std::string nome = caminho;
        ASSERT_EQ(0, AbrirArquivoCripto(&nome[0], msg, sizeof msg)) << msg;
        char linha[256];
        char digesto[33];
        int lidos = 0;
        // A mismatch is told by the result alone: the message stays empty and the file stays open,
        // which lets the next record be read.
        EXPECT_EQ(caso.resultado, LerArquivoCriptoEx(linha, sizeof linha, msg, sizeof msg,
                                                     &lidos, digesto, nullptr));
        EXPECT_STREQ("", msg);
        // The record after it is untouched.
        EXPECT_EQ(1, LerArquivoCriptoEx(linha, sizeof linha, msg, sizeof msg, &lidos, digesto,
                                        nullptr));
        EXPECT_EQ(linhaGravada, linha);
        FecharArquivoCripto();
    }
}

TEST_F(ArquivosCriptoTeste, AgendaLinesOfAnotherVolumeAreDeliveredWithMinus2) {
    std::string caminho = pasta / "agenda.dat";
    std::string nome = caminho;
    ASSERT_EQ(0, CriarArquivoEncripto(&nome[0], msg, sizeof msg)) << msg;
    // Each agenda record is stamped with the serial in force when it is written, so changing it
    // between writes puts records of two volumes in one file.
    FixarSerie(0xAAAA0001u);
    ASSERT_EQ(0, Gravar(Agenda, "de outro volume", msg, sizeof msg));
    FixarSerie(0xBBBB0002u);
    ASSERT_EQ(0, Gravar(Agenda, "deste volume", msg, sizeof msg));
    FixarSerie(0xAAAA0001u);
    ASSERT_EQ(0, Gravar(Agenda, "de outro volume outra vez", msg, sizeof msg));
    FecharArquivoEncripto();

    // From here on this serial stands for the machine's own volume: only the middle record matches
    // it.
    FixarSerie(0xBBBB0002u);
    ASSERT_EQ(0, AbrirArquivoCripto(&nome[0], msg, sizeof msg)) << msg;
    const std::string invalido = "Arquivo " + caminho + " inv\xE1lido.";
    struct Esperado {
        // -2 still delivers the line and its length, together with a message, and reading goes on.
        // A caller that treats every negative result as the end would lose the records that
        // follow.
        int resultado;
        std::string linha;
        std::string mensagem;
    } esperados[] = {
        {-2, "de outro volume", invalido},
        {0, "deste volume", ""},
        {-2, "de outro volume outra vez", invalido},
    };
    for (const Esperado &e : esperados) {
        char linha[256];
        int lidos = 0;
        EXPECT_EQ(e.resultado, LerArquivoAgenda(linha, sizeof linha, msg, sizeof msg, &lidos));
        EXPECT_EQ(e.linha, linha);
        EXPECT_EQ((int)e.linha.size(), lidos);
        EXPECT_EQ(e.mensagem, msg);
    }
    char linha[256];
    int lidos = 5;
    // The end of the file also returns -1, and the empty message is what sets it apart from an
    // error. lidos starts at 5 to show that it is reset to 0.
    EXPECT_EQ(-1, LerArquivoAgenda(linha, sizeof linha, msg, sizeof msg, &lidos));
    EXPECT_STREQ("", msg);
    EXPECT_EQ(0, lidos);
}

TEST_F(ArquivosCriptoTeste, TheFirstAgendaCallFetchesTheVolumeSerial) {
    uint32_t serie = 0;
    char esperada[512] = "";
    // Asked directly first, to have a reference for both outcomes: the serial itself, or the
    // message of the failure.
    int obtido = ObterNumeroSerie(&serie, esperada, sizeof esperada);
    // Zero means not fetched yet, and undoes the fixed serial set by the fixture, so the next
    // agenda call has to ask for the real one.
    FixarSerie(0);
    std::string caminho = pasta / "serie.dat";
    std::string nome = caminho;
    ASSERT_EQ(0, CriarArquivoEncripto(&nome[0], msg, sizeof msg)) << msg;
    if (obtido != 0) {
        // The volume has no serial here: the agenda calls fail with its message.
        EXPECT_EQ(-1, Gravar(Agenda, "linha", msg, sizeof msg));
        EXPECT_STREQ(esperada, msg);
        // The serial is fetched before anything is written, so the failure leaves the created file
        // empty.
        EXPECT_EQ(0u, LerArquivoInteiro(caminho).size());
        return;
    }
    ASSERT_EQ(0, Gravar(Agenda, "linha", msg, sizeof msg)) << msg;
    // The fetched serial is kept in the shared state, where later agenda calls find it.
    EXPECT_EQ(serie, ArquivosCripto.numeroSerie);
    FecharArquivoEncripto();
    std::string bytes = LerArquivoInteiro(caminho);
    ASSERT_EQ(260u, bytes.size());
    uint32_t gravada;
    // The serial takes the last 4 bytes, 256 to 259, in little-endian order. memcpy reads them
    // without asking for alignment, and le32toh gives the host's order.
    memcpy(&gravada, &bytes[256], 4);
    EXPECT_EQ(serie, le32toh(gravada));
    ASSERT_EQ(0, AbrirArquivoCripto(&nome[0], msg, sizeof msg)) << msg;
    char linha[16];
    int lidos;
    EXPECT_EQ(0, LerArquivoAgenda(linha, sizeof linha, msg, sizeof msg, &lidos)) << msg;
}

TEST_F(ArquivosCriptoTeste, OneReadFileAndOneWriteFileAtATime) {
    std::string primeiro = pasta / "primeiro.dat", segundo = pasta / "segundo.dat";
    std::string n1 = primeiro, n2 = segundo;
    ASSERT_EQ(0, CriarArquivoEncripto(&n1[0], msg, sizeof msg)) << msg;
    EXPECT_EQ(-1, CriarArquivoEncripto(&n2[0], msg, sizeof msg));
    EXPECT_EQ("J\xE1 existe arquivo " + primeiro + " aberto!", std::string(msg));
    // The refusal comes before the file system is touched. Otherwise the second file would exist,
    // empty, or an old one would have been truncated.
    EXPECT_FALSE(ArquivoExiste(segundo));
    ASSERT_EQ(0, Gravar(Cripto, "um", msg, sizeof msg));

    // The file being written can be read at the same time, up to what is written.
    ASSERT_EQ(0, AbrirArquivoCripto(&n1[0], msg, sizeof msg)) << msg;
    EXPECT_EQ(-1, AbrirArquivoCripto(&n2[0], msg, sizeof msg));
    EXPECT_EQ("J\xE1 existe arquivo " + primeiro + " aberto!", std::string(msg));
    char linha[16];
    int lidos;
    EXPECT_EQ(0, LerArquivoCripto(linha, sizeof linha, msg, sizeof msg, &lidos));
    EXPECT_STREQ("um", linha) << "the refused open left the first file readable";
    // Written after the reader has used up the first record. The read below finds it at once, so
    // records go out to the file on each write and do not wait for the close.
    ASSERT_EQ(0, Gravar(Cripto, "dois", msg, sizeof msg));
    EXPECT_EQ(0, LerArquivoCripto(linha, sizeof linha, msg, sizeof msg, &lidos));
    EXPECT_STREQ("dois", linha);
    // The end of the file closes the read side too, which is why n1 can be opened again below with
    // no FecharArquivoCripto between.
    EXPECT_EQ(-1, LerArquivoCripto(linha, sizeof linha, msg, sizeof msg, &lidos));
    EXPECT_STREQ("", msg);

    EXPECT_EQ(0, FecharArquivoEncripto());
    // A repeated close is harmless and again returns 0.
    EXPECT_EQ(0, FecharArquivoEncripto());
    ASSERT_EQ(0, CriarArquivoEncripto(&n2[0], msg, sizeof msg)) << msg;
    ASSERT_EQ(0, AbrirArquivoCripto(&n1[0], msg, sizeof msg)) << msg;
    EXPECT_STREQ("", msg);
    // Neither descriptor passes to child processes.
    EXPECT_TRUE(fcntl(ArquivosCripto.descritorLeitura, F_GETFD) & FD_CLOEXEC);
    EXPECT_TRUE(fcntl(ArquivosCripto.descritorGravacao, F_GETFD) & FD_CLOEXEC);
}

TEST_F(ArquivosCriptoTeste, OpenAndCreateFailuresNameTheFileAndTheError) {
    std::string ausente = pasta / "ausente.dat";
    // The missing part is the folder "nao": creating a file does not create folders, so the error
    // is the same as for a missing file.
    std::string semPasta = pasta / "nao/existe.dat";
    const std::string erro2 = "Erro 002: N\xE3o achou arquivo ou diret\xF3rio";
    EXPECT_EQ(-1, AbrirArquivoCripto(&ausente[0], msg, sizeof msg));
    EXPECT_EQ("Erro ao tentar abrir o arquivo " + ausente + ".\n" + erro2, std::string(msg));
    EXPECT_EQ(-1, CriarArquivoEncripto(&semPasta[0], msg, sizeof msg));
    EXPECT_EQ("Erro ao tentar criar o arquivo " + semPasta + ".\n" + erro2, std::string(msg));
    // A path beyond what the system takes names its own error, not a stale one.
    std::string demais = pasta / std::string(4200, 'p');
    // Taken from the table of texts, not spelled out here, so the test checks that the right errno
    // was used and not its wording.
    const std::string erroLongo = MensagensErrno(ENAMETOOLONG);
    // Large enough for a message with a path of over 4200 characters, which a smaller buffer would
    // cut before the error text.
    char grande[6000];
    EXPECT_EQ(-1, CriarArquivoEncripto(&demais[0], grande, sizeof grande));
    EXPECT_EQ("Erro ao tentar criar o arquivo " + demais + ".\n" + erroLongo, std::string(grande));
    EXPECT_EQ(-1, AbrirArquivoCripto(&demais[0], grande, sizeof grande));
    EXPECT_EQ("Erro ao tentar abrir o arquivo " + demais + ".\n" + erroLongo, std::string(grande));
    // A folder is no file of records: refused at the open, as the system does.
    std::string pastaComoArquivo = pasta.caminho;
    // On Linux a plain read-only open() of a folder succeeds, so the EISDIR expected here cannot
    // be left to such a call alone.
    EXPECT_EQ(-1, AbrirArquivoCripto(&pastaComoArquivo[0], msg, sizeof msg));
    EXPECT_EQ("Erro ao tentar abrir o arquivo " + pastaComoArquivo + ".\n" + MensagensErrno(EISDIR),
              std::string(msg));
    // Both stay closed.
    EXPECT_EQ(-1, Gravar(Cripto, "x", msg, sizeof msg));
    EXPECT_STREQ(NaoAberto, msg);

    // The name kept for messages is the first 200 characters.
    std::string longo = pasta / std::string(230, 'n');
    // 230 characters fit in one file name, while the whole path goes beyond 200. The file must be
    // created and opened under its full name; only the copy used in messages is cut.
    GravarArquivo(Cripto, longo, {"x"});
    ASSERT_EQ(0, AbrirArquivoCripto(&longo[0], msg, sizeof msg)) << msg;
    // Opening the same file a second time is just a way to get the stored name into a message.
    EXPECT_EQ(-1, AbrirArquivoCripto(&longo[0], msg, sizeof msg));
    EXPECT_EQ("J\xE1 existe arquivo " + longo.substr(0, 200) + " aberto!", std::string(msg));
}

TEST_F(ArquivosCriptoTeste, AFailedWriteReportsTheErrorAndKeepsTheFileOpen) {
    // A file on a full file system: created, and every write refused.
    SistemaPequeno sistema(64 * 1024, true);
    // Where the small file system cannot be mounted the test is skipped with the reason, not
    // failed.
    if (!sistema.montado) GTEST_SKIP() << sistema.motivo;
    std::string cheio = sistema / "cheio.dat";
    for (TipoRegistro tipo : TodosTipos) {
        SCOPED_TRACE(Descricao(tipo).nome);
        ASSERT_EQ(0, CriarArquivoEncripto(&cheio[0], msg, sizeof msg)) << msg;
        // The second attempt must give the same write error. Had the first one closed the file,
        // the message would be that it was not opened.
        for (int i = 0; i < 2; i++) {
            EXPECT_EQ(-1, Gravar(tipo, "linha", msg, sizeof msg));
            EXPECT_EQ("Erro de grava\xE7\xE3o no arquivo " + cheio + ".\n"
                      "Erro 028: Faltou espa\xE7o no dispositivo", std::string(msg));
        }
        FecharArquivoEncripto();
    }
}

TEST_F(ArquivosCriptoTeste, AShortWriteLeavesOnlyWholeRecords) {
    for (TipoRegistro tipo : TodosTipos) {
        const DescricaoTipo &d = Descricao(tipo);
        SCOPED_TRACE(d.nome);
        std::string caminho = pasta / "limite.dat";
        // A child whose file-size limit stops the second record part way.
        pid_t filho = fork();
        ASSERT_NE(-1, filho);
        if (filho == 0) {
            // By default this signal ends the process at the size limit. When it is ignored,
            // write() returns a short count or an error, which is the case wanted here.
            signal(SIGXFSZ, SIG_IGN);
            // Room for one record and 44 bytes more: 300 bytes for records of 256, 304 for Agenda.
            // The second write is cut after 44 bytes.
            struct rlimit limite = {(rlim_t)d.tamanhoRegistro + 44, (rlim_t)d.tamanhoRegistro + 44};
            // The limit holds for the whole process, hence the child: the parent can go on writing
            // files of any size. Each exit code names the step that failed.
            if (setrlimit(RLIMIT_FSIZE, &limite) != 0) _exit(10);
            std::string nome = caminho;
            char m[256];
            if (CriarArquivoEncripto(&nome[0], m, sizeof m) != 0) _exit(11);
            if (Gravar(tipo, "primeira", m, sizeof m) != 0) _exit(12);
            if (Gravar(tipo, "segunda", m, sizeof m) != -1) _exit(13);
            if ("Grava\xE7\xE3o incompleta no arquivo " + caminho + "." != m) _exit(14);
            // _exit leaves without running the parent's exit handlers or flushing its copied
            // output buffers a second time.
            _exit(0);
        }
        int estado = 0;
        ASSERT_EQ(filho, waitpid(filho, &estado, 0));
        ASSERT_TRUE(WIFEXITED(estado));
        EXPECT_EQ(0, WEXITSTATUS(estado));
        // The 44 bytes that did get in must be removed again. Left there, they would shift each
        // record added later and make the file unreadable from that point.
        EXPECT_EQ((size_t)d.tamanhoRegistro, LerArquivoInteiro(caminho).size())
            << "no part of the refused record stays in the file";
    }
}

TEST_F(ArquivosCriptoTeste, MessagesAreCutToTheCallersBuffer) {
    char linha[8];
    int lidos;
    for (int tamMsg : {8, 1, 0}) {
        SCOPED_TRACE(tamMsg);
        // Larger than any size told to the call, so a write past the limit lands on a mark inside
        // the array, where it can be seen.
        char pequeno[16];
        memset(pequeno, '#', sizeof pequeno);
        EXPECT_EQ(-1, LerArquivoCripto(linha, sizeof linha, pequeno, tamMsg, &lidos));
        // The terminator is part of the size: 8 leaves 7 characters, "Arquivo", and 1 leaves an
        // empty text.
        std::string esperado = std::string(NaoAberto).substr(0, tamMsg > 0 ? tamMsg - 1 : 0);
        // With size 0 nothing may be written, not even a terminator, so the array cannot be
        // compared as a string.
        if (tamMsg > 0) {
            EXPECT_EQ(esperado, std::string(pequeno));
        }
        // The first byte beyond the limit: index 8 for size 8, index 0 for size 0.
        EXPECT_EQ('#', pequeno[tamMsg > 0 ? tamMsg : 0]) << "nothing past the buffer";
    }
    // A null message buffer is accepted whatever size comes with it: the result is still -1 and
    // the text is dropped.
    EXPECT_EQ(-1, LerArquivoCripto(linha, sizeof linha, nullptr, 100, &lidos));
}

TEST_F(ArquivosCriptoTeste, NullArgumentsAreRefused) {
    std::string caminho = pasta / "nulos.dat";
    std::string nome = caminho;
    char linha[8];
    int lidos = 0;
    unsigned char valor[32] = {0};
    char complemento[] = "c";
    EXPECT_EQ(-1, AbrirArquivoCripto(nullptr, msg, sizeof msg));
    EXPECT_STREQ("Argumento nome nulo em AbrirArquivoCripto!", msg);
    EXPECT_EQ(-1, CriarArquivoEncripto(nullptr, msg, sizeof msg));
    EXPECT_STREQ("Argumento nome nulo em CriarArquivoEncripto!", msg);
    ASSERT_EQ(0, CriarArquivoEncripto(&nome[0], msg, sizeof msg));
    EXPECT_EQ(-1, GravarArquivoEncripto(nullptr, msg, sizeof msg));
    EXPECT_STREQ("Argumento linha nulo em GravarArquivoEncripto!", msg);
    EXPECT_EQ(-1, GravarArquivoAgenda(nullptr, msg, sizeof msg));
    EXPECT_STREQ("Argumento linha nulo em GravarArquivoAgenda!", msg);
    // complemento doubles as the line here; any valid text would do, since the null valor is what
    // must be refused.
    EXPECT_EQ(-1, GravarArquivoEncriptoEx(complemento, nullptr, complemento, msg, sizeof msg));
    EXPECT_STREQ("Argumento valor nulo em GravarArquivoEncriptoEx!", msg);
    EXPECT_EQ(-1, GravarArquivoEncriptoEx(complemento, valor, nullptr, msg, sizeof msg));
    EXPECT_STREQ("Argumento complemento nulo em GravarArquivoEncriptoEx!", msg);
    // Works because the refused calls above left the file open. The 256 bytes checked after the
    // close are this record alone.
    ASSERT_EQ(0, Gravar(Cripto, "x", msg, sizeof msg));
    FecharArquivoEncripto();
    EXPECT_EQ(256u, LerArquivoInteiro(caminho).size());

    ASSERT_EQ(0, AbrirArquivoCripto(&nome[0], msg, sizeof msg));
    EXPECT_EQ(-1, LerArquivoCripto(nullptr, 8, msg, sizeof msg, &lidos));
    EXPECT_STREQ("Argumento linha nulo em LerArquivoCripto!", msg);
    // The output count is required like the line buffer, and the message names both the argument
    // and the function.
    EXPECT_EQ(-1, LerArquivoAgenda(linha, 8, msg, sizeof msg, nullptr));
    EXPECT_STREQ("Argumento lidos nulo em LerArquivoAgenda!", msg);
    EXPECT_EQ(-1, LerArquivoCriptoEx(nullptr, 8, msg, sizeof msg, &lidos, nullptr, nullptr));
    EXPECT_STREQ("Argumento linha nulo em LerArquivoCriptoEx!", msg);
    EXPECT_EQ(0, LerArquivoCripto(linha, sizeof linha, msg, sizeof msg, &lidos))
        << "a refused call reads nothing";
    EXPECT_STREQ("x", linha);
}

}  // namespace
