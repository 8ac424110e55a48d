// Reading text files line by line: AbrirArquivoBinario, LerRegistroArquivo,
// FecharArquivoBinario.
#include <gtest/gtest.h>

#include "Vormelio.h"
#include "common/errno_texts.h"
#include "host_test_support.h"
#include "support/fixtures.h"

#include <errno.h>

#include <string>
#include <vector>

namespace {

// What one call of LerRegistroArquivo must give: its result and the text up to the first NUL,
// whose length is also the expected count.
struct Leitura {
    int resultado;
    std::string linha;
};

struct CasoLinhas {
    // Becomes the suffix of the generated test name, so it must be unique and hold only letters,
    // digits and underscores.
    const char *nome;
    std::string conteudo;
    // Buffer size given to each read, terminator included.
    int tam;
    std::vector<Leitura> leituras;  // up to, not including, the end of the file
};

// The reading functions take no handle and work on one open file kept between calls, so the
// fixture closes it before and after each test; otherwise a file left open by one test would still
// be open in the next.
class LinhasTeste : public ::testing::Test {
protected:
    void SetUp() override { FecharArquivoBinario(); }
    void TearDown() override { FecharArquivoBinario(); }
    int Abrir(const std::string &caminho) {
        std::string nome = caminho;
        return AbrirArquivoBinario(&nome[0], msg, sizeof msg);
    }
    PastaTemporaria pasta;
    char msg[512] = "";
};

// Has to stand above CasosLinhas, whose initialiser copies it: these globals are initialised in
// order of definition.
const std::string LinhaLonga(3000, 'x');

// With size 5 a piece has at most four characters, so abcdefghij comes as abcd, efgh and ij, each
// with result 1 like a full line. In cr_no_meio the text after the lone CR is not delivered, and
// the next read gives the next line. nul_na_linha passes its length of 7 because the literal would
// otherwise end at the NUL, and it expects a count of 2.
const CasoLinhas CasosLinhas[] = {
    {"crlf", "um\r\ndois\r\ntres\r\n", 100, {{1, "um"}, {1, "dois"}, {1, "tres"}}},
    {"lf", "um\ndois\n", 100, {{1, "um"}, {1, "dois"}}},
    {"ultima_sem_fim", "um\r\nfinal sem fim", 100, {{1, "um"}, {1, "final sem fim"}}},
    {"vazias", "\r\n\r\nmeio\n\n", 100, {{1, ""}, {1, ""}, {1, "meio"}, {1, ""}}},
    {"vazio", "", 100, {}},
    {"pedacos", "abcdefghij\r\nk\r\n", 5,
     {{1, "abcd"}, {1, "efgh"}, {1, "ij"}, {1, "k"}}},
    // The CR LF pair is one character once read, so it fits the last place.
    {"crlf_no_limite", "abc\r\nd\r\n", 5, {{1, "abc"}, {1, "d"}}},
    {"longa", LinhaLonga + "\r\nfim\r\n", 4096, {{1, LinhaLonga}, {1, "fim"}}},
    {"cp1252", "a\xE7\xE3o \x80\x9F\xFF\r\n\xC9\r\n", 100, {{1, "a\xE7\xE3o \x80\x9F\xFF"}, {1, "\xC9"}}},
    // A CR that is not followed by LF stays and cuts its piece there.
    {"cr_no_meio", "antes\rdepois\r\nseguinte\r\n", 100, {{1, "antes"}, {1, "seguinte"}}},
    {"cr_no_fim", "linha\r", 100, {{1, "linha"}}},
    // Ctrl-Z ends a file read in text mode.
    {"ctrl_z", "um\r\ndo\x1Aoculto\r\n", 100, {{1, "um"}, {1, "do"}}},
    {"nul_na_linha", std::string("ab\0cd\r\n", 7), 100, {{1, "ab"}}},
};

class LinhasTabela : public LinhasTeste, public ::testing::WithParamInterface<CasoLinhas> {};

// Takes each case through three stages: the expected pieces, then one read that returns 0 and
// closes the file, then one that fails because nothing is open.
TEST_P(LinhasTabela, EntregaCadaLinhaSemFimEFechaNoFim) {
    const CasoLinhas &caso = GetParam();
    EscreverArquivoInteiro(pasta / "linhas.txt", caso.conteudo);
    ASSERT_EQ(0, Abrir(pasta / "linhas.txt")) << msg;
    // Filled without a terminator, so the one that ends the compared text must come from the read
    // itself.
    std::vector<char> linha((size_t)caso.tam, '#');
    for (size_t i = 0; i < caso.leituras.size(); i++) {
        int lidos = -7;
        snprintf(msg, sizeof msg, "lixo");
        ASSERT_EQ(caso.leituras[i].resultado,
                  LerRegistroArquivo(linha.data(), caso.tam, msg, sizeof msg, &lidos))
            << "leitura " << i << ": " << msg;
        EXPECT_EQ(caso.leituras[i].linha, std::string(linha.data())) << "leitura " << i;
        EXPECT_EQ((int)caso.leituras[i].linha.size(), lidos) << "leitura " << i;
        EXPECT_STREQ("", msg);
    }
    // Marked only now, so the closing line found in the log comes from the read at the end of the
    // file.
    TrechoLog log;
    int lidos = -7;
    EXPECT_EQ(0, LerRegistroArquivo(linha.data(), caso.tam, msg, sizeof msg, &lidos));
    EXPECT_STREQ("", linha.data());
    EXPECT_EQ(0, lidos);
    EXPECT_STREQ("", msg);
    EXPECT_NE(std::string::npos, log.Novo().find("   Fechando arquivo["));
    EXPECT_EQ(std::string::npos, log.Novo().find("E#C07"));
    // The end closed the stream.
    lidos = -7;
    EXPECT_EQ(-1, LerRegistroArquivo(linha.data(), caso.tam, msg, sizeof msg, &lidos));
    EXPECT_STREQ("Arquivo n\xE3o foi aberto!", msg);
    // Unlike the read at the end, a read without an open file does not touch the count.
    EXPECT_EQ(-7, lidos);
    EXPECT_NE(std::string::npos, log.Novo().find("E#C0707: Arquivo n\xE3o foi aberto!"));
}

INSTANTIATE_TEST_SUITE_P(Arquivos, LinhasTabela, ::testing::ValuesIn(CasosLinhas),
                         [](const auto &info) { return std::string(info.param.nome); });

TEST_F(LinhasTeste, AberturaQueFalhaDizPorque) {
    std::string pastaComoArquivo = pasta.caminho;
    struct Caso {
        std::string nome;
        bool nulo;
        std::string mensagem;
        const char *codigo;
    } casos[] = {
        {"", true, "Faltou informar o nome do arquivo", "E#C0705"},
        {"", false, "Faltou informar o nome do arquivo", "E#C0705"},
        {pasta / "falta.txt", false,
         "Erro na abertura do arquivo " + (pasta / "falta.txt") + "\n" + MensagensErrno(ENOENT),
         "E#C0706"},
        {pastaComoArquivo, false,
         "Erro na abertura do arquivo " + pastaComoArquivo + "\n" + MensagensErrno(EISDIR),
         "E#C0706"},
    };
    for (const Caso &caso : casos) {
        TrechoLog log;
        // For an empty name &nome[0] points at the terminator, so the function gets an empty
        // string; the null pointer is a case of its own.
        std::string nome = caso.nome;
        snprintf(msg, sizeof msg, "lixo");
        EXPECT_EQ(-1, AbrirArquivoBinario(caso.nulo ? nullptr : &nome[0], msg, sizeof msg));
        EXPECT_EQ(caso.mensagem, msg);
        EXPECT_NE(std::string::npos, log.Novo().find(std::string(caso.codigo) + ": ")) << caso.nome;
        // Nothing is open afterwards.
        char linha[10];
        int lidos = 0;
        EXPECT_EQ(-1, LerRegistroArquivo(linha, sizeof linha, msg, sizeof msg, &lidos));
        EXPECT_STREQ("Arquivo n\xE3o foi aberto!", msg);
    }
}

TEST_F(LinhasTeste, MensagemCortadaCabeNoBuffer) {
    std::string nome = pasta / "um_nome_de_arquivo_que_nao_existe.txt";
    char pequeno[12];
    EXPECT_EQ(-1, AbrirArquivoBinario(&nome[0], pequeno, sizeof pequeno));
    // Twelve bytes hold these eleven characters and the terminator.
    EXPECT_STREQ("Erro na abe", pequeno);
}

TEST_F(LinhasTeste, SegundaAberturaFechaAPrimeira) {
    EscreverArquivoInteiro(pasta / "a.txt", "a1\r\na2\r\n");
    EscreverArquivoInteiro(pasta / "b.txt", "b1\r\n");
    ASSERT_EQ(0, Abrir(pasta / "a.txt"));
    char linha[100];
    int lidos = 0;
    ASSERT_EQ(1, LerRegistroArquivo(linha, sizeof linha, msg, sizeof msg, &lidos));
    EXPECT_STREQ("a1", linha);
    // Marked after the first file was opened and read, so both log lines below belong to the
    // second opening, which must close the old file before it reports the new one.
    TrechoLog log;
    ASSERT_EQ(0, Abrir(pasta / "b.txt"));
    std::string novo = log.Novo();
    size_t fechando = novo.find("   Fechando arquivo[");
    size_t abriu = novo.find("   Abriu arquivo[");
    ASSERT_NE(std::string::npos, fechando);
    ASSERT_NE(std::string::npos, abriu);
    EXPECT_LT(fechando, abriu);
    EXPECT_NE(std::string::npos, novo.find("]: " + (pasta / "b.txt")));
    ASSERT_EQ(1, LerRegistroArquivo(linha, sizeof linha, msg, sizeof msg, &lidos));
    EXPECT_STREQ("b1", linha);
    // b.txt has one line; reaching the end right after it shows that a2 of the first file does not
    // follow.
    EXPECT_EQ(0, LerRegistroArquivo(linha, sizeof linha, msg, sizeof msg, &lidos));
}

TEST_F(LinhasTeste, FecharDuasVezesFechaUmaSo) {
    EscreverArquivoInteiro(pasta / "a.txt", "a\r\n");
    ASSERT_EQ(0, Abrir(pasta / "a.txt"));
    TrechoLog log;
    EXPECT_EQ(0, FecharArquivoBinario());
    // Closing with nothing open succeeds too, but writes no second closing line.
    EXPECT_EQ(0, FecharArquivoBinario());
    std::string novo = log.Novo();
    size_t primeiro = novo.find("   Fechando arquivo[");
    ASSERT_NE(std::string::npos, primeiro);
    EXPECT_EQ(std::string::npos, novo.find("   Fechando arquivo[", primeiro + 1));
    EXPECT_NE(std::string::npos, novo.find("FecharArquivoBinario()\r\n"));
}

TEST_F(LinhasTeste, ErroDeLeituraFechaOArquivo) {
    // The process's own memory reads with an I/O error at offset 0.
    ASSERT_EQ(0, Abrir("/proc/self/mem")) << msg;
    char linha[100] = "lixo";
    int lidos = -7;
    TrechoLog log;
    EXPECT_EQ(-1, LerRegistroArquivo(linha, sizeof linha, msg, sizeof msg, &lidos));
    EXPECT_EQ(std::string("Erro de leitura: ") + MensagensErrno(EIO), msg);
    EXPECT_STREQ("", linha);
    EXPECT_EQ(0, lidos);
    std::string novo = log.Novo();
    size_t erro = novo.find("E#C0708: Erro de leitura: ");
    ASSERT_NE(std::string::npos, erro);
    // Searching from the error's position requires the closing to be logged after the error.
    EXPECT_NE(std::string::npos, novo.find("   Fechando arquivo[", erro));
    EXPECT_EQ(-1, LerRegistroArquivo(linha, sizeof linha, msg, sizeof msg, &lidos));
    EXPECT_STREQ("Arquivo n\xE3o foi aberto!", msg);
}

TEST_F(LinhasTeste, BufferSemLugarParaUmCaractereNaoAvancaNemFecha) {
    EscreverArquivoInteiro(pasta / "a.txt", "abc\r\n");
    ASSERT_EQ(0, Abrir(pasta / "a.txt"));
    char linha[4] = "zz";
    int lidos = -7;
    // Size 1 has room for the terminator alone, so such a read could never advance; it is refused
    // with EINVAL like zero and negative sizes.
    for (int tam : {1, 0, -5}) {
        EXPECT_EQ(-1, LerRegistroArquivo(linha, tam, msg, sizeof msg, &lidos)) << tam;
        EXPECT_EQ(std::string("Erro de leitura: ") + MensagensErrno(EINVAL), msg);
    }
    EXPECT_EQ(-7, lidos);
    // The file is still open at its first line, and four bytes are just enough for abc and the
    // terminator.
    EXPECT_EQ(1, LerRegistroArquivo(linha, sizeof linha, msg, sizeof msg, &lidos));
    EXPECT_STREQ("abc", linha);
}

TEST_F(LinhasTeste, LinhasDeTracoMostramArgumentos) {
    EscreverArquivoInteiro(pasta / "a.txt", "a\r\n");
    TrechoLog log;
    ASSERT_EQ(0, Abrir(pasta / "a.txt"));
    char linha[8];
    int lidos = 0;
    LerRegistroArquivo(linha, sizeof linha, msg, sizeof msg, &lidos);
    char esperado[200];
    // The message buffer's address is expected as its low 32 bits in hex, and its size as the full
    // size of the fixture's array.
    snprintf(esperado, sizeof esperado, "AbrirArquivoBinario(%s, %x, %d)\r\n",
             (pasta / "a.txt").c_str(), (unsigned)(uintptr_t)msg, (int)sizeof msg);
    std::string novo = log.Novo();
    EXPECT_NE(std::string::npos, novo.find(esperado)) << novo;
    snprintf(esperado, sizeof esperado, "LerRegistroArquivo(%x, %d, %x, %d, %x)\r\n",
             (unsigned)(uintptr_t)linha, (int)sizeof linha, (unsigned)(uintptr_t)msg,
             (int)sizeof msg, (unsigned)(uintptr_t)&lidos);
    EXPECT_NE(std::string::npos, novo.find(esperado)) << novo;
    EXPECT_NE(std::string::npos, novo.find(".3]:AbrirArquivoBinario(")) << novo;
}

}  // namespace
