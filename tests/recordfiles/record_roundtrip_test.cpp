// Lines written by each writer come back from the matching reader, and the
// files hold exactly the records of the format.
#include <gtest/gtest.h>
#include <zlib.h>

#include <string.h>

#include <string>
#include <vector>

#include "Vormelio.h"
#include "record_files_support.h"

namespace {

// Writes lines through the writers, closes the file, then reads it back with the matching reader
// or inspects its raw bytes. Tests that cover several kinds go through Gravar and Ler, which pick
// the function by the kind, while Descricao supplies the record size and the longest line. The raw
// check takes a record apart with Desembaralhar, Uint32LE and Crc32Preset0 and compares the parts
// with what was written.
const TipoRegistro TodosTipos[] = {Cripto, Agenda, CriptoEx};

// The value 0 is skipped because a line ends at its first NUL. The values run from 1 to 255 and
// start over: i = 254 gives 255 and i = 255 gives 1.
std::string TodosBytes(int quantidade) {
    std::string s;
    for (int i = 0; i < quantidade; i++) s += (char)(1 + i % 255);
    return s;
}

// CRC-32 with the register preset to 0 and no final inversion, from zlib's
// (which presets and inverts with all ones).
uint32_t Crc32Preset0(const std::string &bytes) {
    // zlib inverts the start value it gets, so all ones become a register of 0, and the outer
    // inversion undoes its final one. With no bytes crc32 returns 0xFFFFFFFF and the result is 0.
    return ~(uint32_t)crc32(0xFFFFFFFFul, (const Bytef *)bytes.data(), (uInt)bytes.size());
}

// The casts to unsigned char keep bytes from 0x80 up from being sign-extended into the higher
// bits. The bytes CD AB 34 12 give 0x1234ABCD. The caller must make sure that pos + 3 lies inside
// s.
uint32_t Uint32LE(const std::string &s, size_t pos) {
    return (uint32_t)(unsigned char)s[pos] | (uint32_t)(unsigned char)s[pos + 1] << 8 |
           (uint32_t)(unsigned char)s[pos + 2] << 16 | (uint32_t)(unsigned char)s[pos + 3] << 24;
}

TEST_F(ArquivosCriptoTeste, EachWriterRoundTripsThroughItsReader) {
    for (TipoRegistro tipo : TodosTipos) {
        const DescricaoTipo &d = Descricao(tipo);
        SCOPED_TRACE(d.nome);
        const std::vector<std::string> linhas = {
            "",
            "x",
            "A\xE7\xE3o \xE9 s\xF3 \x80\x9F\xFF (Windows-1252)",
            std::string(d.maximoLinha, 'M'),
            TodosBytes(d.maximoLinha),
        };
        std::string caminho = pasta / (std::string(d.nome) + ".dat");
        std::string nome = caminho;
        ASSERT_EQ(0, CriarArquivoEncripto(&nome[0], msg, sizeof msg)) << msg;
        for (const std::string &linha : linhas) {
            strcpy(msg, "anterior");
            ASSERT_EQ(0, Gravar(tipo, linha, msg, sizeof msg));
            EXPECT_STREQ("anterior", msg) << "a writer that succeeds keeps the caller's text";
        }
        EXPECT_EQ(0, FecharArquivoEncripto());

        ASSERT_EQ(0, AbrirArquivoCripto(&nome[0], msg, sizeof msg)) << msg;
        for (const std::string &linha : linhas) {
            // Exactly L + 1 bytes on the heap: any byte more would be caught.
            std::vector<char> buffer(linha.size() + 1, '?');
            // A count of -7 cannot be a line length, so a reader that leaves lidos unset is
            // noticed.
            int lidos = -7;
            strcpy(msg, "anterior");
            ASSERT_EQ(0, Ler(tipo, buffer.data(), (int)buffer.size(), msg, sizeof msg, &lidos))
                << msg;
            EXPECT_EQ((int)linha.size(), lidos);
            EXPECT_EQ(linha, std::string(buffer.data(), linha.size()));
            EXPECT_EQ('\0', buffer[linha.size()]);
            EXPECT_STREQ("", msg);
        }
        char linha[300];
        int lidos = -7;
        strcpy(msg, "anterior");
        // The end of the file and a failure both return -1; the text in msg tells them apart,
        // empty for the end.
        EXPECT_EQ(-1, Ler(tipo, linha, sizeof linha, msg, sizeof msg, &lidos));
        EXPECT_STREQ("", msg) << "the end of the file is no failure";
        EXPECT_EQ(0, lidos);
        lidos = -7;
        EXPECT_EQ(-1, Ler(tipo, linha, sizeof linha, msg, sizeof msg, &lidos));
        EXPECT_STREQ("Arquivo n\xE3o foi aberto!", msg) << "the end closed the file";
        EXPECT_EQ(0, lidos);
    }
}

// Creating a file that exists empties it: none of its old records stays
// behind the new ones.
TEST_F(ArquivosCriptoTeste, CreatingOverAFileEmptiesIt) {
    for (TipoRegistro tipo : TodosTipos) {
        const DescricaoTipo &d = Descricao(tipo);
        SCOPED_TRACE(d.nome);
        // The kinds share one file name, so the second and third kind also overwrite a file left
        // by another kind.
        std::string caminho = pasta / "antigo.dat";
        GravarArquivo(tipo, caminho, {"velha 1", "velha 2", "velha 3"});
        GravarArquivo(tipo, caminho, {"nova"});
        EXPECT_EQ((size_t)d.tamanhoRegistro, LerArquivoInteiro(caminho).size());
        std::string nome = caminho;
        ASSERT_EQ(0, AbrirArquivoCripto(&nome[0], msg, sizeof msg)) << msg;
        char linha[300];
        int lidos = 0;
        EXPECT_EQ(0, Ler(tipo, linha, sizeof linha, msg, sizeof msg, &lidos)) << msg;
        EXPECT_STREQ("nova", linha);
        EXPECT_EQ(-1, Ler(tipo, linha, sizeof linha, msg, sizeof msg, &lidos));
        EXPECT_STREQ("", msg);
    }
}

TEST_F(ArquivosCriptoTeste, ExtendedReaderHandsOutValorAndMatchesTheCheck) {
    std::string caminho = pasta / "ex.dat";
    GravarArquivo(CriptoEx, caminho, {"primeira", std::string(203, 'z')});
    std::string nome = caminho;
    ASSERT_EQ(0, AbrirArquivoCripto(&nome[0], msg, sizeof msg)) << msg;
    for (const std::string &esperada : {std::string("primeira"), std::string(203, 'z')}) {
        char linha[204];
        char digesto[33];
        memset(digesto, '?', sizeof digesto);
        int lidos = 0;
        // Asking for digesto changes the expected result to 1; the round trip through Ler without
        // it expects 0.
        EXPECT_EQ(1, LerArquivoCriptoEx(linha, sizeof linha, msg, sizeof msg, &lidos, digesto,
                                        nullptr));
        EXPECT_EQ(esperada, linha);
        EXPECT_EQ(ValorExemplo(), std::string(digesto, 32)) << "valor comes back as written";
        EXPECT_EQ('\0', digesto[32]);
    }
}

// complementoGravado matters only for CriptoEx: shorter text is filled with zeros to 12 bytes and
// longer text is cut, so 123456789012XYZ leaves 123456789012.
struct CasoFormato {
    TipoRegistro tipo;
    std::string linha;
    const char *complemento;
    std::string complementoGravado;  // the 12 bytes of an extended record
};

TEST_F(ArquivosCriptoTeste, FilesHoldTheRecordsOfTheFormat) {
    const std::string zeros12(12, '\0');
    const CasoFormato casos[] = {
        {Cripto, "", "", ""},
        {Cripto, "linha \xE9 \xFF", "", ""},
        {Cripto, std::string(255, '\x80'), "", ""},
        {Agenda, "", "", ""},
        {Agenda, "agenda \xE7", "", ""},
        {Agenda, std::string(255, 'a'), "", ""},
        {CriptoEx, "", "", zeros12},
        {CriptoEx, "ex", "abc", std::string("abc") + std::string(9, '\0')},
        {CriptoEx, "doze", "123456789012", "123456789012"},
        {CriptoEx, "longo", "123456789012XYZ", "123456789012"},
        {CriptoEx, std::string(203, '\xE1'), "c", std::string("c") + std::string(11, '\0')},
    };
    int n = 0;
    for (const CasoFormato &caso : casos) {
        const DescricaoTipo &d = Descricao(caso.tipo);
        SCOPED_TRACE(std::string(d.nome) + " line of " + std::to_string(caso.linha.size()));
        std::string caminho = pasta / ("f" + std::to_string(n++));
        std::string nome = caminho;
        ASSERT_EQ(0, CriarArquivoEncripto(&nome[0], msg, sizeof msg)) << msg;
        // Two equal writes must give equal bytes, which would fail if the scrambler carried state
        // from one record to the next.
        for (int i = 0; i < 2; i++)
            ASSERT_EQ(0, Gravar(caso.tipo, caso.linha, msg, sizeof msg, ValorExemplo(),
                                caso.complemento)) << msg;
        FecharArquivoEncripto();

        std::string bytes = LerArquivoInteiro(caminho);
        ASSERT_EQ((size_t)(2 * d.tamanhoRegistro), bytes.size());
        std::string registro = bytes.substr(0, d.tamanhoRegistro);
        EXPECT_EQ(registro, bytes.substr(d.tamanhoRegistro))
            << "every record is scrambled on its own";
        size_t L = caso.linha.size();
        EXPECT_EQ(L, (unsigned char)registro[0]);
        // The scrambled run starts after the length byte. The extended kind appends 32 bytes of
        // valor, 12 of complemento and 4 of check value, so L = 203 gives 251 and leaves 4 zero
        // bytes, at offsets 252 to 255.
        size_t corrida = caso.tipo == CriptoEx ? L + 48 : L;
        std::string embaralhado = registro.substr(1, corrida);
        std::string claro = Desembaralhar(embaralhado);
        EXPECT_EQ(embaralhado, Embaralhar(claro));
        EXPECT_EQ(caso.linha, claro.substr(0, L));
        if (caso.tipo == CriptoEx) {
            EXPECT_EQ(ValorExemplo(), claro.substr(L, 32));
            EXPECT_EQ(caso.complementoGravado, claro.substr(L + 32, 12));
            EXPECT_EQ(Crc32Preset0(claro.substr(L, 44)), Uint32LE(claro, L + 44))
                << "the check value covers valor and complemento";
        }
        if (caso.tipo == Agenda) {
            // These 4 bytes lie behind the run and are not scrambled, so they are read from
            // registro and not from claro.
            EXPECT_EQ(0x1234ABCDu, Uint32LE(registro, 256));
        }
        // A plain line of 255 leaves nothing to check: substr at the very end of the string is
        // allowed and gives an empty string.
        EXPECT_EQ(std::string(255 - corrida, '\0'), registro.substr(1 + corrida, 255 - corrida))
            << "the rest of the record holds zeros";
    }
}

TEST_F(ArquivosCriptoTeste, WindowsFormPathsReachTheFile) {
    // "c:\...\x.dat" is the folder's file with the drive letter dropped.
    std::string windows = "c:" + pasta.caminho + "\\x.dat";
    // The folder's own slashes are turned as well, so a folder /tmp/a gives c:\tmp\a\x.dat.
    for (char &c : windows)
        if (c == '/') c = '\\';
    ASSERT_EQ(0, CriarArquivoEncripto(&windows[0], msg, sizeof msg)) << msg;
    ASSERT_EQ(0, Gravar(Cripto, "linha", msg, sizeof msg));
    FecharArquivoEncripto();
    // Looking the file up by its plain path shows that it landed in the folder; 256 bytes are one
    // Cripto record.
    EXPECT_EQ(256u, LerArquivoInteiro(pasta / "x.dat").size());
    ASSERT_EQ(0, AbrirArquivoCripto(&windows[0], msg, sizeof msg)) << msg;
    char linha[16];
    int lidos;
    EXPECT_EQ(0, LerArquivoCripto(linha, sizeof linha, msg, sizeof msg, &lidos));
    EXPECT_STREQ("linha", linha);
}

}  // namespace
