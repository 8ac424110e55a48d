// Generation with signed entries: each signature member follows its file
// and verifies with openssl; the signature files never stay behind, and a
// file of a signature's name in the output folder is never overwritten.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

#include "generation_support.h"
#include "support/certificates.h"

namespace {

class GerarAssinado : public ::testing::Test {
protected:
    PastaTemporaria entrada, destino, loja;
    RepositorioTemporario repositorio{loja / "My"};
    CertificadoGerado certificado;
    void SetUp() override {
        OpcoesCertificado o;
        o.titular = {{"CN", "Assinante da Midia"}};
        certificado = GerarCertificado(o);
        repositorio.Adicionar("assinante.pem", certificado);
        EscreverArquivoInteiro(entrada / "nota.xml", "<nota>1</nota>\n");
        EscreverArquivoInteiro(entrada / "b.txt", std::string(5000, 'b'));
    }
};

TEST_F(GerarAssinado, AssinaturaSegueSeuArquivo) {
    std::string lista = entrada / "nota.xml" + ",xml,1," + certificado.sha1Hex + ";" + entrada / "b.txt" +
                        ",txt,2,Assinante da Midia," + Md5Hex(std::string(5000, 'b'));
    for (const char *senha : {"segredo", ""}) {
        SCOPED_TRACE(senha);
        Geracao g;
        g.lista = lista.c_str();
        g.saida = destino / "m.zuv";
        g.senha = senha;
        ASSERT_EQ(0, g.Executar()) << g.msg;
        EXPECT_EQ(ConteudoPasta(destino.caminho), std::vector<std::string>{"m.zuv"});
        if (std::string(PEER_UNZIP).empty()) GTEST_SKIP() << "unzip not found (PEER_UNZIP)";
        std::string zip = g.saida;
        if (*senha) {
            MidiaLida m;
            ASSERT_TRUE(m.Ler(g.saida));
            zip = entrada / "parte.zip";
            EscreverArquivoInteiro(zip, m.arquivoZip);
        }
        std::string p = *senha ? std::string("-P ") + senha + " " : "";
        EXPECT_EQ(Unzip("-Z1 '" + zip + "'"), "nota.xml\nnota.xml.p7b\nb.txt\nb.txt.p7b\n");
        if (std::string(PEER_OPENSSL).empty()) GTEST_SKIP() << "openssl not found (PEER_OPENSSL)";
        PastaTemporaria extraido;
        int status = -1;
        Unzip(p + "-q '" + zip + "' -d '" + extraido.caminho + "'", &status);
        ASSERT_EQ(status, 0);
        for (const char *nome : {"nota.xml", "b.txt"}) {
            std::string saida;
            EXPECT_EQ(0, ExecutarComando(std::string(PEER_OPENSSL) + " smime -verify -binary -inform DER -in '" +
                                             extraido / (std::string(nome) + ".p7b") + "' -content '" +
                                             extraido / nome + "' -noverify -out /dev/null 2>&1",
                                         &saida))
                << nome << ": " << saida;
            EXPECT_TRUE(LerArquivoInteiro(extraido / nome) == LerArquivoInteiro(entrada / nome));
        }
        remove(g.saida.c_str());
    }
}

// A failure after a file was signed removes its signature; a file of the
// signature's name already in the output folder refuses the call untouched.
TEST_F(GerarAssinado, NadaFicaENadaSeSobrescreve) {
    std::string lista = entrada / "nota.xml" + ",xml,1," + certificado.sha1Hex + ";" + entrada / "falta.txt" + ",txt";
    Geracao g;
    g.lista = lista.c_str();
    g.saida = destino / "m.zuv";
    EXPECT_EQ(1, g.Executar());
    EXPECT_EQ(g.msg, "N\xe3o existe o arquivo " + FormaWindows(entrada / "falta.txt") + " !");
    EXPECT_EQ(ConteudoPasta(destino.caminho), std::vector<std::string>{});

    std::string listaChave = entrada / "nota.xml" + ",xml,1," + certificado.sha1Hex;
    g.lista = listaChave.c_str();
    g.chave = nullptr;  // reported only after the file was signed
    EXPECT_EQ(1, g.Executar());
    EXPECT_EQ(g.msg, "Faltou informar a chave de seguran\xe7" "a!");
    EXPECT_EQ(ConteudoPasta(destino.caminho), std::vector<std::string>{});

    // The signature files are made in a folder of the call's own: a user's
    // file of a signature's name is neither in the way nor touched.
    EscreverArquivoInteiro(destino / "nota.xml.p7b", "do usuario");
    g.chave = "k";
    EXPECT_EQ(0, g.Executar()) << g.msg;
    EXPECT_EQ(LerArquivoInteiro(destino / "nota.xml.p7b"), "do usuario");
    EXPECT_EQ(ConteudoPasta(destino.caminho), (std::vector<std::string>{"m.zuv", "nota.xml.p7b"}));
    remove(g.saida.c_str());

    // A name with a ':' after its last separator: its signature is named by
    // the text after that separator, and a user's file of that name stays.
    EscreverArquivoInteiro(entrada / "a:b.txt", "ab");
    EscreverArquivoInteiro(destino / "a:b.txt.p7b", "tambem do usuario");
    std::string listaDois = entrada / "a:b.txt" + ",txt,0," + certificado.sha1Hex;
    g.lista = listaDois.c_str();
    EXPECT_EQ(0, g.Executar()) << g.msg;
    EXPECT_EQ(LerArquivoInteiro(destino / "a:b.txt.p7b"), "tambem do usuario");
    remove((destino / "a:b.txt.p7b").c_str());
    remove(g.saida.c_str());

    // A certificate the store does not hold: the signing's own message.
    std::string listaSem = entrada / "b.txt" + ",txt,0,Ninguem Assim";
    g.lista = listaSem.c_str();
    EXPECT_EQ(1, g.Executar());
    EXPECT_EQ(g.msg.rfind("E#C45", 0), 0u) << g.msg;
    EXPECT_EQ(ConteudoPasta(destino.caminho), std::vector<std::string>{"nota.xml.p7b"});
}

// Two signed entries of one base name: the second signature replaces the
// call's own first one, and the archive refuses the repeated name.
TEST_F(GerarAssinado, NomeBaseRepetidoAssinado) {
    PastaTemporaria outra;
    EscreverArquivoInteiro(outra / "nota.xml", "<nota>2</nota>\n");
    std::string lista = entrada / "nota.xml" + ",xml,1," + certificado.sha1Hex + ";" + outra / "nota.xml" +
                        ",xml,2," + certificado.sha1Hex;
    const std::string temporario = "\\G_Zuv_<hex>.temp";
    for (const char *senha : {"segredo", ""}) {
        Geracao g;
        g.lista = lista.c_str();
        g.saida = destino / "m.zuv";
        g.senha = senha;
        EXPECT_EQ(1, g.Executar());
        EXPECT_EQ(TemporarioNeutro(g.msg), "Erro na compacta\xe7\xe3o do " + destino.caminho + temporario +
                             "\nErro 16: linha de comando errada");
        EXPECT_EQ(ConteudoPasta(destino.caminho), std::vector<std::string>{});
    }
}

}  // namespace

namespace {

// A signer whose subject holds only a country and a locality signs, and the
// media's self-test verifies its signature.
TEST(GerarAssinadoSoPaisELocal, SignsAndVerifies) {
    PastaTemporaria entrada, destino, loja;
    RepositorioTemporario repositorio(loja / "My");
    OpcoesCertificado o;
    o.titular = {{"C", "BR"}, {"L", "Recife"}};
    CertificadoGerado certificado = GerarCertificado(o);
    repositorio.Adicionar("assinante.pem", certificado);
    EscreverArquivoInteiro(entrada / "nota.xml", "<nota>1</nota>\n");
    std::string lista = entrada / "nota.xml" + ",xml,1," + certificado.sha1Hex;
    Geracao g;
    g.lista = lista.c_str();
    g.saida = destino / "m.zuv";
    g.senha = "segredo";
    ASSERT_EQ(0, g.Executar()) << g.msg;
    EXPECT_EQ(ConteudoPasta(destino.caminho), std::vector<std::string>{"m.zuv"});
}

}  // namespace
