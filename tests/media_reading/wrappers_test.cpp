// The reading exports and TestaMidiaZuv: their own argument checks, what
// they hand the reader, the caller's table and the thread's slot.
#include <gtest/gtest.h>

#include <cstring>

#include "log/log.h"
#include "media/read_context.h"
#include "reading_support.h"

// Gives each test a media on disk and a message buffer, and after each test checks that the
// thread's slot is empty again, whether the calls succeeded or failed.
class ExportacoesLeitura : public ::testing::Test {
  protected:
    PastaTemporaria pasta;
    std::vector<MembroTeste> membros = MembrosPadrao();
    MidiaTeste midia = MidiaPadrao(membros);
    std::string arquivo;
    char msg[512];

    void SetUp() override {
        arquivo = pasta / "midia.zuv";
        EscreverArquivoInteiro(arquivo, MontarMidia(midia));
        memset(msg, 0, sizeof msg);
    }
    void TearDown() override {
        // No call leaves a context in the thread's slot.
        int erro = 0;
        EXPECT_EQ(nullptr, ContextoAtual(&erro));
    }
    char *A() { return (char *)arquivo.c_str(); }
};

// Separates the two kinds of failure: -1 for an argument the export itself refuses, 1 for an error
// met while reading the media, such as a wrong password.
TEST_F(ExportacoesLeitura, ObterArquivoChecksItsArgumentsFirst) {
    std::string destino = pasta / "saida.xml";
    struct Caso {
        const char *classe, *membro, *destino;
        std::string mensagem;
    } casos[] = {
        {"CL_PADRAO ", "nota.xml", destino.c_str(), "Argumento TipoClasse é inválido! (CL_PADRAO )\n"},
        {"cl_padrao", "nota.xml", destino.c_str(), "Argumento TipoClasse é inválido! (cl_padrao)\n"},
        {"CL_PADRAO", "   ", destino.c_str(), "Argumento NomeArquivoNaMidia está vazio!\n"},
        {"CL_ESPECIAL", "nota.xml", nullptr, "Argumento NomeArquivoDestino está vazio!\n"},
    };
    for (const Caso &c : casos) {
        // The media named here does not exist, so getting the argument's message rather than one
        // about the file shows that the arguments are judged before the file is opened. The class
        // is compared exactly, with a trailing blank or lower case refused, and a member name of
        // blanks alone counts as empty.
        std::string inexistente = pasta / "nao.zuv";
        EXPECT_EQ(-1, InfoMidiaZUV_ObterArquivo((char *)inexistente.c_str(), (char *)c.classe, nullptr,
                                                nullptr, (char *)"segredo", (char *)c.membro,
                                                (char *)c.destino, msg, sizeof msg));
        EXPECT_EQ(c.mensagem, msg);
    }
    EXPECT_EQ(0, InfoMidiaZUV_ObterArquivo(A(), (char *)"CL_PADRAO", (char *)"NFE",
                                           (char *)"CHAVE-123", (char *)"segredo",
                                           (char *)"nota.xml", (char *)destino.c_str(), msg,
                                           sizeof msg))
        << msg;
    EXPECT_EQ(membros[0].bytes, LerArquivoInteiro(destino));
    EXPECT_EQ(1, InfoMidiaZUV_ObterArquivo(A(), (char *)"CL_PADRAO", nullptr, nullptr,
                                           (char *)"errada", (char *)"nota.xml",
                                           (char *)destino.c_str(), msg, sizeof msg));
    EXPECT_STREQ("Senha da mídia é inválida", msg);
}

TEST_F(ExportacoesLeitura, AdditionalInformationNeedsNoPassword) {
    typedef VormelioLong (*Exportacao)(char *, char *, char *, char *, char *, char *, int);
    // Both exports share one signature and must give the same answers, so the same checks run on
    // each.
    for (Exportacao f : {InfoMidiaZUV_ObterInfoAdicionais, ObterInfoAdicionaisMidiaZUV}) {
        // Exact sizes: 512 characters of information and 8 of version, each with its NUL.
        char info[513], versao[9];
        memset(info, 'X', sizeof info);
        EXPECT_EQ(0, f(A(), (char *)"CL_PADRAO", (char *)"NFE", info, versao, msg, sizeof msg)) << msg;
        // Replacing as many blanks as the text has characters keeps the total at 512, the padded
        // form the export returns.
        EXPECT_EQ(std::string(512, ' ').replace(0, midia.infoAdicionais.size(), midia.infoAdicionais),
                  std::string(info));
        EXPECT_STREQ("01.02.03", versao);
        EXPECT_EQ(-1, f(A(), nullptr, nullptr, info, versao, msg, sizeof msg));
        EXPECT_STREQ("Argumento TipoClasse é inválido! ((null))\n", msg);
        // CL_ESPECIAL is an accepted class name, so the result is 1 and not -1: the refusal comes
        // from reading this media, which answers to CL_PADRAO.
        EXPECT_EQ(1, f(A(), (char *)"CL_ESPECIAL", nullptr, info, versao, msg, sizeof msg));
    }
    // Without an area for the information the whole media is verified.
    char versao[9];
    // Three empty parts still come out joined by their two dots.
    midia.versao[0] = midia.versao[1] = midia.versao[2] = "";
    EscreverArquivoInteiro(arquivo, MontarMidia(midia));
    EXPECT_EQ(0, InfoMidiaZUV_ObterInfoAdicionais(A(), (char *)"CL_PADRAO", nullptr, nullptr, versao,
                                                  msg, sizeof msg))
        << msg;
    EXPECT_STREQ("..", versao);
}

// The table is both input and output: the test gives paths and sizes, and the call fills in the
// size found in the archive and whether it agrees. Entries are matched by base name, so a drive
// with or without a backslash, a relative folder and a host path all find their member, and two
// entries may share one.
TEST_F(ExportacoesLeitura, TestaMidiaFillsTheCallersTable) {
    // The call takes no count of entries, so the table is given its full capacity even when only a
    // few are used.
    std::vector<ArquivosEntrada> tabela(VORMELIO_MAX_ARQUIVOS);
    auto Preencher = [&](int i, const char *caminho, int64_t tamanho) {
        snprintf(tabela[i].Arquivo.Caminho, sizeof tabela[i].Arquivo.Caminho, "%s", caminho);
        tabela[i].Arquivo.Tamanho = tamanho;
    };
    Preencher(0, "c:\\origem\\nota.xml", (int64_t)membros[0].bytes.size());
    Preencher(1, "d:dados.bin", (int64_t)membros[1].bytes.size());
    Preencher(2, "outra\\nota.xml", (int64_t)membros[0].bytes.size());  // same base name
    Preencher(3, "/home/zuv/dados.bin", (int64_t)membros[1].bytes.size());  // a host's own path
    EXPECT_EQ(0, TestaMidiaZuv(A(), (char *)"CL_PADRAO", (char *)"NFE", tabela.data(), 5, msg, sizeof msg))
        << msg;
    // The level passed in stays in the global NivelLog after the call.
    EXPECT_EQ(5, NivelLog);
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(1, tabela[i].Arquivo.TamanhoConfere) << i;
        EXPECT_EQ(tabela[i].Arquivo.Tamanho, tabela[i].Arquivo.TamanhoNoZip) << i;
    }

    // A size that differs, a file the archive lacks, a signature part
    // without a certificate: each a mismatch, with no message.
    struct Caso {
        const char *caminho;
        int64_t tamanho;
        const char *assinatura;
    } casos[] = {{"nota.xml", 3, ""},
                 {"falta.txt", 7, ""},
                 {"nota.xml", (int64_t)membros[0].bytes.size(), "nota.xml.p7b"}};
    // In the third case the file's own size agrees; the signature path alone makes the result 1,
    // as the record in the media names no certificate.
    for (const Caso &c : casos) {
        std::vector<ArquivosEntrada> t(VORMELIO_MAX_ARQUIVOS);
        snprintf(t[0].Arquivo.Caminho, sizeof t[0].Arquivo.Caminho, "%s", c.caminho);
        t[0].Arquivo.Tamanho = c.tamanho;
        snprintf(t[0].Assinatura.Caminho, sizeof t[0].Assinatura.Caminho, "%s", c.assinatura);
        EXPECT_EQ(1, TestaMidiaZuv(A(), nullptr, nullptr, t.data(), 0, msg, sizeof msg)) << c.caminho;
        EXPECT_STREQ("", msg);
    }

    std::vector<ArquivosEntrada> vazia(VORMELIO_MAX_ARQUIVOS);
    // A table with no entries does not match a media that has members.
    EXPECT_EQ(1, TestaMidiaZuv(A(), nullptr, nullptr, vazia.data(), 0, msg, sizeof msg));
    std::string inexistente = pasta / "nao.zuv";
    EXPECT_EQ(1, TestaMidiaZuv((char *)inexistente.c_str(), nullptr, nullptr, vazia.data(), 7, msg,
                               sizeof msg));
    // The level is stored even though the call failed for lack of the media.
    EXPECT_EQ(7, NivelLog);
    // The global outlives this test, so it is put back to 0 for the tests that follow.
    NivelLog = 0;
}

// The stored signature has 10 bytes. A table entry saying 10 gives result 0 and a match; one
// saying 11 gives result 1 and no match, still without a message. In both cases the file itself
// agrees at 3 bytes and the size found for the signature is reported as 10.
TEST_F(ExportacoesLeitura, TestaMidiaServesTheSignaturePartOfASignedRecord) {
    // The signature member is matched only through a record that names a
    // certificate, and its own size decides.
    MidiaTeste assinada;
    assinada.listas = {EntradaDaLista("a.txt", "", "CERT")};
    assinada.zip = CriarZipTeste({{"a.txt", "abc"}, {"a.txt.p7b", "assinatura"}}, assinada.senha);
    EscreverArquivoInteiro(arquivo, MontarMidia(assinada));
    struct Caso {
        int64_t tamanhoAssinatura;
        VormelioLong resultado;
        int confere;
    } casos[] = {{10, 0, 1}, {11, 1, 0}};
    for (const Caso &c : casos) {
        std::vector<ArquivosEntrada> t(VORMELIO_MAX_ARQUIVOS);
        snprintf(t[0].Arquivo.Caminho, sizeof t[0].Arquivo.Caminho, "c:\\x\\a.txt");
        t[0].Arquivo.Tamanho = 3;
        // The same certificate name as in the media's record, so that the signature part of the
        // entry is looked up at all.
        snprintf(t[0].IdCertificado, sizeof t[0].IdCertificado, "CERT");
        snprintf(t[0].Assinatura.Caminho, sizeof t[0].Assinatura.Caminho, "c:\\x\\a.txt.p7b");
        t[0].Assinatura.Tamanho = c.tamanhoAssinatura;
        EXPECT_EQ(c.resultado, TestaMidiaZuv(A(), nullptr, nullptr, t.data(), 0, msg, sizeof msg))
            << c.tamanhoAssinatura;
        EXPECT_STREQ("", msg);
        EXPECT_EQ(1, t[0].Arquivo.TamanhoConfere);
        EXPECT_EQ(10, t[0].Assinatura.TamanhoNoZip);
        EXPECT_EQ(c.confere, t[0].Assinatura.TamanhoConfere);
    }
}
