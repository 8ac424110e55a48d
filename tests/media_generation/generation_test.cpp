// Generation end to end through the export: the media's bytes, its archive
// read by Info-ZIP's unzip, the plain archive without a password, signed
// members verified by openssl, and the argument checks.
#include <gtest/gtest.h>

#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "Vormelio.h"
#include "common/crc32.h"
#include "generation_support.h"
#include "support/certificates.h"

namespace {

bool TemUnzip() { return std::string(PEER_UNZIP) != ""; }

// SetUp writes three inputs and a receipt into one folder while the output goes to another, so a
// listing of destino shows exactly what a generation left behind.
class Gerar : public ::testing::Test {
protected:
    PastaTemporaria entrada;   // input files
    PastaTemporaria destino;   // output folder
    std::string texto, binario, compactado, comprovante;

    void SetUp() override {
        for (int i = 0; i < 3000; i++) texto += "<linha numero=\"" + std::to_string(i) + "\"/>\n";
        binario = BytesAleatorios(70001, 7);
        compactado = BytesAleatorios(5000, 8);
        EscreverArquivoInteiro(entrada / "nota.xml", texto);
        EscreverArquivoInteiro(entrada / "dados.bin", binario);
        EscreverArquivoInteiro(entrada / "anexo.zip", compactado);
        // 8 characters and 300 bytes, 308 in all, the length the header must show; the random part
        // checks that the receipt is carried as binary.
        comprovante = "recibo\r\n" + BytesAleatorios(300, 9);
        EscreverArquivoInteiro(entrada / "recibo.txt", comprovante);
    }
    // Entries are parted by ';' and fields by ','; the middle entry leaves out the third field
    // that the other two give. Tests hand Geracao the c_str() of this list, so the returned string
    // must stay in a variable until Executar is done.
    std::string Lista() const {
        return entrada / "nota.xml" + ",xml,1;" + entrada / "dados.bin" + ",bin;" +
               entrada / "anexo.zip" + ",zip,3";
    }
};

// A header that ends inside the field gives a shorter string and a failed comparison; one that
// ends before the offset makes substr throw std::out_of_range.
std::string Campo(const std::string &c, size_t deslocamento, size_t largura) {
    return c.substr(deslocamento, largura);
}

TEST_F(Gerar, MidiaComSenhaEComprovante) {
    std::string lista = Lista();
    // 88 characters more than the 512-byte header field takes: the header must hold the first 512
    // and the parameter record all 600.
    std::string info(600, 'i');
    Geracao g;
    g.lista = lista.c_str();
    g.saida = destino / "midia.zuv";
    std::string recibo = entrada / "recibo.txt";
    g.comprovante = recibo.c_str();
    g.info = info.c_str();
    g.opcoes = "21";
    g.senha = "senha-de-vinte-e-cinco-ch";  // 25 characters: the archive takes 20
    ASSERT_EQ(0, g.Executar()) << g.msg;
    EXPECT_EQ(g.msg, "");
    // Nothing but the media stays in the output folder.
    EXPECT_EQ(ConteudoPasta(destino.caminho), std::vector<std::string>{"midia.zuv"});

    MidiaLida m;
    ASSERT_TRUE(m.Ler(g.saida));
    const std::string &c = m.cabecalho;
    char tamanhoZip[16];
    snprintf(tamanhoZip, sizeof tamanhoZip, "%09zu", m.arquivoZip.size());
    struct {
        size_t deslocamento, largura;
        std::string valor;
    } campos[] = {
        {0, 2, "02"},           {2, 12, "CL_PADRAO   "}, {14, 1, " "},
        {15, 12, "NFE         "}, {27, 1, "2"},          {28, 1, " "},
        {29, 14, "Notas         "}, {43, 1, " "},        {44, 6, "010203"},
        {50, 1, " "},           {51, 9, tamanhoZip},     {60, 1, " "},
        {80, 1, " "},           {81, 2, "SP"},           {83, 6, "5 8 2 "},
        {89, 2, "\r\n"},        {123, 20, "chave-seguranca     "}, {143, 1, "1"},
        {144, 127, std::string(127, ' ')}, {271, 512, info.substr(0, 512)}, {783, 2, "\r\n"},
        {867, 20, "senha-de-vinte-e-cin"},
    };
    // Each row is offset, width and exact text, blanks included. The stretches the table passes
    // over, from 61, 91, 785 and 887 on, hold the time, lengths, digests and the CRC, which are
    // checked one by one below.
    for (const auto &k : campos)
        EXPECT_EQ(Campo(c, k.deslocamento, k.largura), k.valor) << k.deslocamento;
    int ano, mes, dia, h, mi, s;
    EXPECT_EQ(6, sscanf(Campo(c, 61, 19).c_str(), "%4d/%2d/%2d %2d:%2d:%2d", &ano, &mes, &dia, &h, &mi, &s));
    // Lengths, digests and the CRC over bytes 0 to 886.
    std::string arquivoBruto = LerArquivoInteiro(g.saida);
    EXPECT_EQ(Campo(c, 91, 32), Md5Hex(m.arquivoZip));
    EXPECT_EQ(atoi(Campo(c, 785, 9).c_str()), (int)m.parametros.size());
    // The digest is taken over the record's bytes as they stand in the file from 895 on, right
    // behind the CRC field (887 + 8), and not over the text in m.parametros, which gives only the
    // length.
    EXPECT_EQ(Campo(c, 794, 32), Md5Hex(arquivoBruto.substr(895, m.parametros.size())));
    EXPECT_EQ(Campo(c, 826, 9), "000000308");
    EXPECT_EQ(Campo(c, 835, 32), Md5Hex(comprovante));
    EXPECT_EQ(m.comprovante, comprovante);
    char crc[9];
    // 887 bytes end just before the CRC's own field, so the value does not cover itself.
    // Lower-case hex with leading zeros fills the eight characters; the ninth is for the
    // terminator.
    snprintf(crc, sizeof crc, "%08x", CalcularCrc32(c.data(), 887, 0xFFFFFFFFu));
    EXPECT_EQ(Campo(c, 887, 8), crc);
    // The parameter record, values as given.
    EXPECT_EQ(m.parametros, lista + "\r\n" + g.saida + "\r\n" + recibo + "\r\nCL_PADRAO\r\nNFE\r\nNotas\r\n"
                                "chave-seguranca\r\n21\r\n01\r\n02\r\n03\r\nSP\r\n" + info +
                                "\r\nsenha-de-vinte-e-cinco-ch\r\n");

    // Skipping ends the test here, so whatever needs unzip stands after the checks on header and
    // record, which run either way.
    if (!TemUnzip()) GTEST_SKIP() << "unzip not found (PEER_UNZIP)";
    // Written only now, because the listing above expects the media alone in this folder.
    std::string zip = destino / "parte.zip";
    EscreverArquivoInteiro(zip, m.arquivoZip);
    int status = -1;
    std::string saida = Unzip("-P senha-de-vinte-e-cin -t '" + zip + "'", &status);
    EXPECT_EQ(status, 0) << saida;
    EXPECT_EQ(Unzip("-Z1 '" + zip + "'"), "nota.xml\ndados.bin\nanexo.zip\n");
    EXPECT_TRUE(Unzip("-P senha-de-vinte-e-cin -p '" + zip + "' nota.xml") == texto);
    EXPECT_TRUE(Unzip("-P senha-de-vinte-e-cin -p '" + zip + "' dados.bin") == binario);
    EXPECT_TRUE(Unzip("-P senha-de-vinte-e-cin -p '" + zip + "' anexo.zip") == compactado);
    // The whole media file: unzip finds the archive behind the leading bytes.
    Unzip("-P senha-de-vinte-e-cin -t '" + g.saida + "'", &status);
    EXPECT_EQ(status, 1);  // a warning about the leading bytes, every member tested
    // The full 25 characters must fail, which shows that the archive was encrypted with the first
    // 20 and that unzip does not do the cutting.
    Unzip("-P senha-de-vinte-e-cinco-ch -t '" + zip + "'", &status);
    EXPECT_NE(status, 0);
    std::string verboso = Unzip("-Zv '" + zip + "'");
    // The search depends on unzip's exact column spacing, and it proves the property for at least
    // one member, not for each.
    EXPECT_NE(verboso.find("compression method:                             none (stored)"), std::string::npos);
    EXPECT_NE(verboso.find("file security status:                           encrypted"), std::string::npos);
}

// Without a password the output is the plain archive of the input files.
TEST_F(Gerar, SemSenhaArquivoSimples) {
    for (const char *senha : {"", "   ", (const char *)nullptr}) {
        std::string lista = Lista();
        Geracao g;
        g.lista = lista.c_str();
        g.saida = destino / "simples.zip";
        g.senha = senha;
        ASSERT_EQ(0, g.Executar()) << g.msg;
        EXPECT_EQ(ConteudoPasta(destino.caminho), std::vector<std::string>{"simples.zip"});
        std::string bytes = LerArquivoInteiro(g.saida);
        EXPECT_EQ(bytes.substr(0, 4), std::string("PK\x03\x04", 4));
        if (TemUnzip()) {
            int status = -1;
            std::string saida = Unzip("-t '" + g.saida + "'", &status);
            EXPECT_EQ(status, 0) << saida;
            EXPECT_TRUE(Unzip("-p '" + g.saida + "' dados.bin") == binario);
            EXPECT_NE(Unzip("-Zv '" + g.saida + "'").find("not encrypted"), std::string::npos);
        }
        // Each round uses the same name, so a file left here could pass for the next round's
        // output.
        remove(g.saida.c_str());
    }
    // Vormelio: one file, class CL_ESPECIAL, no password.
    char msg[300] = "";
    std::string origem = entrada / "nota.xml", saida = destino / "um.zip";
    auto p = [](const char *s) { return const_cast<char *>(s); };
    EXPECT_EQ(0, Vormelio(p(origem.c_str()), p("xml"), p(saida.c_str()), nullptr, p("NFE"), p("d"),
                          p("k"), p("0"), nullptr, nullptr, nullptr, p("RJ"), nullptr, msg, sizeof msg))
        << msg;
    if (TemUnzip()) {
        EXPECT_EQ(Unzip("-Z1 '" + saida + "'"), "nota.xml\n");
    }
    // Without UFDestino it fails before any other check.
    EXPECT_EQ(1, Vormelio(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                          nullptr, nullptr, nullptr, p("  "), nullptr, msg, sizeof msg));
    EXPECT_STREQ(msg, "Faltou informar a UF de destino!");
}

// Authentication type and stamp indication from the options; an empty
// receipt; a class longer than its field fails the self-test.
TEST_F(Gerar, OpcoesComprovanteVazioEAutoTeste) {
    EscreverArquivoInteiro(entrada / "vazio.txt", "");
    std::string vazio = entrada / "vazio.txt";
    // The first option character is expected in header byte 27. The second gives '1' in byte 143
    // for "11", while a '0' or no second character leaves a blank there.
    struct {
        const char *opcoes;
        char autenticacao, carimbo;
        const char *comprovante;
    } casos[] = {{"3", '3', ' ', nullptr}, {"11", '1', '1', nullptr}, {"00x", '0', ' ', vazio.c_str()}};
    // A Windows-1252 file name: stored as UTF-8, found again by the self-test.
    EscreverArquivoInteiro(entrada / "cora\xe7\xe3o.xml", texto);
    int i = 0;
    for (const auto &k : casos) {
        std::string lista = entrada / (i == 1 ? "cora\xe7\xe3o.xml" : "nota.xml") + ",xml";
        Geracao g;
        g.lista = lista.c_str();
        // i grows here, so the case that took the accented name with i == 1 above is the one
        // tested with i == 2 below.
        g.saida = destino / ("m" + std::to_string(i++) + ".zuv");
        g.opcoes = k.opcoes;
        g.comprovante = k.comprovante;
        ASSERT_EQ(0, g.Executar()) << g.msg;
        MidiaLida m;
        ASSERT_TRUE(m.Ler(g.saida));
        EXPECT_EQ(m.cabecalho[27], k.autenticacao);
        EXPECT_EQ(m.cabecalho[143], k.carimbo);
        if (k.comprovante) {
            // Length and digest read as one field, 9 + 32 = 41. An empty receipt still counts as
            // given, with length zero and the MD5 of no bytes; without a receipt all 41 stay
            // blank.
            EXPECT_EQ(Campo(m.cabecalho, 826, 41), "000000000" + Md5Hex(""));
        } else {
            EXPECT_EQ(Campo(m.cabecalho, 826, 41), std::string(41, ' '));
        }
        EXPECT_EQ(m.arquivoZip.substr(0, 4), std::string("PK\x03\x04", 4));
        if (i == 2) {
            EXPECT_NE(m.arquivoZip.find("cora\xc3\xa7\xc3\xa3o.xml"), std::string::npos);
        }
    }
    std::string lista = entrada / "nota.xml" + ",xml";
    Geracao g;
    g.lista = lista.c_str();
    g.saida = destino / "longa.zuv";
    g.classe = "CL_PADRAO_LONGA";
    EXPECT_EQ(1, g.Executar());
    // The literal is split because a hex escape takes in every hex digit that follows: unsplit,
    // \xed and the 'd' of "dia" would read as \xedd.
    const std::string fim = "\nErro na grava\xe7\xe3o da m\xed" "dia. Refa\xe7" "a a opera\xe7\xe3o!";
    // With a shorter message the unsigned subtraction below would wrap and substr would throw.
    // Only the end is compared, as other text may stand before it.
    ASSERT_GE(g.msg.size(), fim.size());
    EXPECT_EQ(g.msg.substr(g.msg.size() - fim.size()), fim) << g.msg;
    EXPECT_FALSE(ArquivoExiste(g.saida));
    EXPECT_EQ(ConteudoPasta(destino.caminho).size(), 3u);  // the three media above
}

// Absent values: the description and the version parts are left out of the
// record only when null or empty, the state, additional information and
// password also when blank-only; the header takes each one that is not
// null, as it stands.
TEST_F(Gerar, ValoresAusentes) {
    // In the third case the three two-byte version fields hold two blanks, " 7" and "7 ", together
    // "   77 ". In the fourth, "123" is cut to "12" in the header and stays whole in the record,
    // giving "124 56".
    struct {
        const char *descricao, *maior, *menor, *revisao, *uf, *info;
        std::string linhas;     // record lines 6 and 9 to 13
        std::string versoes;    // header bytes 44 to 49
        std::string inicioInfo; // header bytes 271 to 273
    } casos[] = {
        {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, "|||||", "      ", "   "},
        {"", "", "", "", "", "", "|||||", "      ", "   "},
        {"  ", "  ", " 7", "7", "  ", "   ", "  |  | 7|7||", "   77 ", "   "},
        {" d", "123", "4", "56", " S", " x", " d|123|4|56| S| x", "124 56", " x "},
    };
    std::string lista = entrada / "nota.xml" + ",xml";
    int i = 0;
    for (const auto &k : casos) {
        SCOPED_TRACE(k.linhas);
        Geracao g;
        g.lista = lista.c_str();
        g.saida = destino / ("a" + std::to_string(i++) + ".zuv");
        g.descricao = k.descricao;
        g.maior = k.maior;
        g.menor = k.menor;
        g.revisao = k.revisao;
        g.uf = k.uf;
        g.info = k.info;
        ASSERT_EQ(0, g.Executar()) << g.msg;
        MidiaLida m;
        ASSERT_TRUE(m.Ler(g.saida));
        std::vector<std::string> linhas;
        // Every line of the record ends in \r\n, the last one too, so the loop leaves no rest. A
        // left-out value keeps its empty line, which is why the positions below are fixed.
        for (size_t p = 0, q; (q = m.parametros.find("\r\n", p)) != std::string::npos; p = q + 2)
            linhas.push_back(m.parametros.substr(p, q - p));
        ASSERT_EQ(linhas.size(), 14u);
        EXPECT_EQ(linhas[5] + "|" + linhas[8] + "|" + linhas[9] + "|" + linhas[10] + "|" + linhas[11] + "|" +
                      linhas[12],
                  k.linhas);
        EXPECT_EQ(linhas[13], "segredo");
        std::string descricao = k.descricao ? std::string(k.descricao) : "";
        EXPECT_EQ(Campo(m.cabecalho, 29, 14), (descricao + std::string(14, ' ')).substr(0, 14));
        EXPECT_EQ(Campo(m.cabecalho, 44, 6), k.versoes);
        std::string uf = k.uf ? std::string(k.uf) : "";
        EXPECT_EQ(Campo(m.cabecalho, 81, 2), (uf + "  ").substr(0, 2));
        EXPECT_EQ(Campo(m.cabecalho, 271, 3), k.inicioInfo);
    }
}

}  // namespace

