// What the reader refuses before the archive: the caller's expectations
// (password, class, document type, key) and every part of a damaged or cut
// media, each caught by its own check.
#include <gtest/gtest.h>

#include <dirent.h>

#include "media/format.h"
#include "media/read_context.h"
#include "reading_support.h"

class ConferenciaMidia : public ::testing::Test {
  protected:
    PastaTemporaria pasta;
    std::vector<MembroTeste> membros = MembrosPadrao();
    MidiaTeste midia = MidiaPadrao(membros);
    std::string arquivo, destino, bytes;

    void SetUp() override {
        arquivo = pasta / "midia.zuv";
        destino = pasta / "saida";
        ExecutarComando("mkdir " + destino);
        bytes = MontarMidia(midia);
        EscreverArquivoInteiro(arquivo, bytes);
        descritores = Descritores();
    }
    void TearDown() override {
        // Whatever check refused the media, the call kept neither its context
        // in the thread's slot nor a descriptor of the media.
        int erro = 0;
        EXPECT_EQ(nullptr, ContextoAtual(&erro));
        EXPECT_EQ(descritores, Descritores());
    }
    static size_t Descritores() {
        size_t n = 0;
        if (DIR *d = opendir("/proc/self/fd")) {
            while (readdir(d)) n++;
            closedir(d);
        }
        return n;
    }
    size_t descritores = 0;
    Leitura Completa(const char *senha = "segredo") {
        Leitura l;
        l.arquivo = arquivo;
        l.pasta = destino.c_str();
        l.senha = senha;
        return l;
    }
    // Writes a media led by an envelope and reads it in full: the failure's message.
    std::string RecusaComEnvelope(const std::string &comEnvelope) {
        EscreverArquivoInteiro(arquivo, comEnvelope);
        Leitura l = Completa();
        l.envelope = 1572;
        EXPECT_EQ(1, l.Executar());
        return l.msg;
    }
    bool PastaVazia() {
        std::string saida;
        ExecutarComando("ls -A " + destino, &saida);
        return saida.empty();
    }
};

TEST_F(ConferenciaMidia, RefusesWhatTheCallerDoesNotExpect) {
    struct Caso {
        const char *senha, *classe, *tipo, *chave;
        std::string mensagem;
    } casos[] = {
        {"segred", nullptr, nullptr, nullptr, "Senha da mídia é inválida"},
        {"segredo2", nullptr, nullptr, nullptr, "Senha da mídia é inválida"},
        {" segredo", nullptr, nullptr, nullptr, "Senha da mídia é inválida"},
        {"segredo ", nullptr, nullptr, nullptr, "Senha da mídia é inválida"},
        {"   ", nullptr, nullptr, nullptr, "Faltou fornecer a senha da mídia"},
        {nullptr, nullptr, nullptr, nullptr, "Faltou fornecer a senha da mídia"},
        {"segredo", "CL_PADRAO ", nullptr, nullptr, "Arquivo " + arquivo + " não é da classe CL_PADRAO "},
        {"segredo", "CL_ESPECIAL", nullptr, nullptr, "Arquivo " + arquivo + " não é da classe CL_ESPECIAL"},
        {"segredo", "CL_PADRAO", "NFCE", nullptr, "Arquivo " + arquivo + " não possui o documento NFCE"},
        {"segredo", "CL_PADRAO", "NFE", "CHAVE-12", "Arquivo " + arquivo + " com chave de segurança incorreta"},
    };
    for (const Caso &c : casos) {
        Leitura l = Completa(c.senha);
        l.classe = c.classe;
        l.tipo = c.tipo;
        l.chave = c.chave;
        EXPECT_EQ(1, l.Executar()) << c.mensagem;
        EXPECT_EQ(c.mensagem, l.msg);
    }
    EXPECT_TRUE(PastaVazia());

    // A media without password refuses one given for an extraction, and
    // reads without one.
    midia.senha = "";
    midia.zip = CriarZipTeste(membros, "");
    EscreverArquivoInteiro(arquivo, MontarMidia(midia));
    Leitura comSenha = Completa("segredo");
    EXPECT_EQ(1, comSenha.Executar());
    EXPECT_EQ("Senha da mídia é inválida", comSenha.msg);
    Leitura semSenha = Completa(nullptr);
    EXPECT_EQ(0, semSenha.Executar()) << semSenha.msg;
}

TEST_F(ConferenciaMidia, CatchesAFlippedByteInEachPartWithItsCheck) {
    PartesMidia p = LocalizarPartes(midia);
    struct Caso {
        size_t posicao;
        std::string mensagem;
    } casos[] = {
        {5, "Cabeçalho com erro de CRC no arquivo " + arquivo},           // plain part
        {400, "Cabeçalho com erro de CRC no arquivo " + arquivo},         // scrambled part
        {890, "Cabeçalho com erro de CRC no arquivo " + arquivo},         // the CRC itself
        {p.parametros + 3, "Assinatura do cabeçalho no arquivo " + arquivo + " está incorreta!"},
        {p.comprovante + 1, "Assinatura do comprovante no arquivo " + arquivo + " está incorreta!"},
        {p.arquivo + 40, "Erro na assinatura do arquivo " + arquivo},
        {p.fim - 5, "Erro na assinatura do arquivo " + arquivo},
    };
    for (const Caso &c : casos) {
        std::string estragado = bytes;
        estragado[c.posicao] ^= 0x01;
        EscreverArquivoInteiro(arquivo, estragado);
        Leitura l = Completa();
        EXPECT_EQ(1, l.Executar()) << c.posicao;
        EXPECT_EQ(c.mensagem, l.msg) << c.posicao;
    }
    EXPECT_TRUE(PastaVazia());
}

// The format marker is not checked: another marker under a matching CRC reads.
TEST_F(ConferenciaMidia, AnotherFormatMarkerWithItsCrcReads) {
    unsigned char c[TamCabecalhoMidia];
    memcpy(c, bytes.data(), sizeof c);
    DesembaralharCabecalho(c);
    ASSERT_TRUE(CrcCabecalhoConfere(c));
    memcpy(c, "7x", 2);
    GravarCrcCabecalho(c);
    EmbaralharCabecalho(c);
    std::string outra = bytes;
    outra.replace(0, sizeof c, (const char *)c, sizeof c);
    EscreverArquivoInteiro(arquivo, outra);
    Leitura l = Completa();
    EXPECT_EQ(0, l.Executar()) << l.msg;
    EXPECT_FALSE(PastaVazia());
}

// Lengths of the envelope's plain copy that are no numbers, or lie past the
// file's end, are refused before anything is read or allocated for them.
TEST_F(ConferenciaMidia, LengthsOfTheEnvelopeCopyAreChecked) {
    const std::string comEnvelope = MontarMidia(midia, true);
    const std::string incompleto = "Cabeçalho incompleto no arquivo " + arquivo;
    struct Caso {
        size_t deslocamento;   // in the header copy
        const char *valor;
        std::string mensagem;
    } casos[] = {
        {785, "-00000001", "Tamanho inválido da área de parâmetros no arquivo " + arquivo},
        {785, "999999999", incompleto},
        {826, "-00000005", "Tamanho inválido do comprovante no arquivo " + arquivo},
        {826, "999999999", incompleto},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(std::to_string(c.deslocamento) + " " + c.valor);
        std::string estragado = comEnvelope;
        estragado.replace(675 + c.deslocamento, 9, c.valor);
        EXPECT_EQ(c.mensagem, RecusaComEnvelope(estragado));
    }
    EXPECT_TRUE(PastaVazia());
}

// Each length is refused when the reader comes to its part: L1 before
// anything of the parameter area, L2 only after the parameter area passed.
TEST_F(ConferenciaMidia, EachLengthIsRefusedAtItsPart) {
    const std::string comEnvelope = MontarMidia(midia, true);
    const size_t parametros = TamEnvelopeMidia + LocalizarPartes(midia).parametros;
    const std::string l1Invalido = "Tamanho inválido da área de parâmetros no arquivo " + arquivo;
    const std::string l2Invalido = "Tamanho inválido do comprovante no arquivo " + arquivo;
    struct Caso {
        const char *l1;  // null: as built
        const char *l2;
        bool areaEstragada;
        std::string mensagem;
    } casos[] = {
        {"-00000001", "-00000005", false, l1Invalido},
        {"-00000001", nullptr, true, l1Invalido},
        {nullptr, "-00000005", true, "Assinatura do cabeçalho no arquivo " + arquivo + " está incorreta!"},
        {nullptr, "-00000005", false, l2Invalido},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(std::string(c.l1 ? c.l1 : "-") + " " + (c.l2 ? c.l2 : "-") + " " +
                     std::to_string(c.areaEstragada));
        std::string estragado = comEnvelope;
        if (c.l1) estragado.replace(675 + 785, 9, c.l1);
        if (c.l2) estragado.replace(675 + 826, 9, c.l2);
        if (c.areaEstragada) estragado[parametros + 3] ^= 0x01;
        EXPECT_EQ(c.mensagem, RecusaComEnvelope(estragado));
    }
    EXPECT_TRUE(PastaVazia());
}

TEST_F(ConferenciaMidia, CutMediaFailWithAMessage) {
    PartesMidia p = LocalizarPartes(midia);
    const std::string incompleto = "Cabeçalho incompleto no arquivo " + arquivo;
    struct Caso {
        size_t tamanho;
        std::string mensagem;  // empty: any message
    } casos[] = {
        {0, incompleto},
        {894, incompleto},
        {895, incompleto},
        {p.comprovante - 1, incompleto},
        {p.comprovante + 1, incompleto},
        {p.arquivo, "Erro na assinatura do arquivo " + arquivo},
        {p.fim - 1, "Erro na assinatura do arquivo " + arquivo},
    };
    for (const Caso &c : casos) {
        EscreverArquivoInteiro(arquivo, bytes.substr(0, c.tamanho));
        Leitura l = Completa();
        EXPECT_EQ(1, l.Executar()) << c.tamanho;
        EXPECT_EQ(c.mensagem, l.msg) << c.tamanho;
    }
    EXPECT_TRUE(PastaVazia());
}

TEST_F(ConferenciaMidia, ArchiveMatchingItsDigestButDamagedFailsTheTest) {
    // The header's digest is made over the damaged archive, so only the
    // archive test can catch it.
    std::string zip = midia.zip;
    size_t meio = zip.find("dados.bin") + 40;
    zip[meio] ^= 0x20;
    midia.zip = zip;
    EscreverArquivoInteiro(arquivo, MontarMidia(midia));
    Leitura l = Completa();
    EXPECT_EQ(1, l.Executar());
    EXPECT_EQ(0u, l.msg.find("Erro na verificação de " + arquivo + " !\nErro: ")) << l.msg;
    EXPECT_TRUE(PastaVazia());
}

TEST_F(ConferenciaMidia, APlainArchiveIsNoMedia) {
    EscreverArquivoInteiro(arquivo, CriarZipTeste(membros, ""));
    Leitura l = Completa(nullptr);
    EXPECT_EQ(1, l.Executar());
    EXPECT_FALSE(l.msg.empty());
    EXPECT_TRUE(PastaVazia());
}

TEST_F(ConferenciaMidia, RefusesMissingOrUnreadableFiles) {
    Leitura semNome;
    semNome.arquivo = "";
    EXPECT_EQ(1, semNome.Executar());
    EXPECT_EQ("Faltou informar o nome do arquivo ZUV!", semNome.msg);

    Leitura ausente;
    ausente.arquivo = pasta / "nao_existe.zuv";
    EXPECT_EQ(1, ausente.Executar());
    EXPECT_EQ("Não achou " + ausente.arquivo + " !", ausente.msg);

    // A folder is no media: refused with a message, nothing extracted.
    Leitura pastaComoMidia = Completa();
    pastaComoMidia.arquivo = destino;
    EXPECT_EQ(1, pastaComoMidia.Executar());
    EXPECT_EQ(0u, pastaComoMidia.msg.rfind("Erro ", 0)) << pastaComoMidia.msg;
    EXPECT_NE(std::string::npos, pastaComoMidia.msg.find(destino)) << pastaComoMidia.msg;
    EXPECT_TRUE(PastaVazia());

    // Windows-form paths reach the same file.
    std::string windows = "c:" + arquivo;
    for (char &ch : windows)
        if (ch == '/') ch = '\\';
    Leitura l = Completa();
    l.arquivo = windows;
    EXPECT_EQ(0, l.Executar()) << l.msg;
}
