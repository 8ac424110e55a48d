// ObterInfoICP_brasil: the identity line of e-CPF, e-CNPJ and other
// certificates, its failures, and a host's contexts from the store folder
// and from encoded bytes through the shared libraries.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <openssl/asn1.h>
#include <string.h>

#include "VormelioCert.h"
#include "platform/cert_context.h"
#include "support/certificates.h"
#include "support/fixtures.h"

namespace {

// Fields of the ICP-Brasil other names, and the values that hold them.
const std::string Nascimento = "01021980", Cpf = "12345678901", Nis = "10987654321", Rg = "000000012345678",
                  Orgao = "SSP SP";
// Fixed widths without separators: 8 + 11 + 11 + 15 + 6 = 51 characters, so the fields begin at 0,
// 8, 19, 30 and 45. The parts must stay defined above this line, as constants in a file are
// initialised in order.
const std::string PessoaFisica = Nascimento + Cpf + Nis + Rg + Orgao;                       // 2.16.76.1.3.1 and .4
// Widths 12, 3, 4 and 22. The last value is filled up with ten spaces, and these are expected in
// the output too.
const std::string Titulo = "123456789012", Zona = "045", Secao = "0123", Municipio = "SAO PAULO SP          ";
const std::string Eleitor = Titulo + Zona + Secao + Municipio;                              // 2.16.76.1.3.5
const std::string Inss = "123456789012";                                                    // 2.16.76.1.3.6 and .7
const std::string Responsavel = "FULANO RESPONSAVEL", Cnpj = "12345678000199";              // .2 and .3

// The e-CPF line leaves out the birth date, although the value begins with it.
const std::string CamposCpf = ",CPF=" + Cpf + ",NIS=" + Nis + ",RG=" + Rg + ",Orgao Expedidor da RG=" + Orgao;
const std::string CamposEleitor = ",Titulo de Eleitor=" + Titulo + ",Zona=" + Zona + ",Secao=" + Secao +
                                  ",Municipio e UF=" + Municipio;
// The same 51 characters as in the e-CPF line, but here with the birth date and with another label
// for the issuing body.
const std::string CamposResponsavelCnpj = ",Data de Nascimento=" + Nascimento + ",CPF=" + Cpf + ",NIS=" + Nis +
                                          ",RG=" + Rg + ",RG-Expedidor=" + Orgao;

// The other names of one class, some of the other class's and entries that
// add nothing between them (the alternative name's decoding has room for
// 1,000 bytes, as real e-CPF and e-CNPJ certificates need).
std::vector<EntradaSan> NomesCpf() {
    // Under e-CPF the entries ending in .1, .6 and .5 give fields. The .4 entry belongs to e-CNPJ,
    // the DNS name and the foreign OID give nothing, and the repeated .1 and .6 are ignored for
    // their string type. An e-mail at each end shows that reading goes on past ignored entries.
    return {
        SanEmail("fulano@exemplo.com.br"),
        SanOutroNome("2.16.76.1.3.1", PessoaFisica),
        SanDns("exemplo.com.br"),
        SanOutroNome("2.16.76.1.3.6", Inss),
        SanOutroNome("2.16.76.1.3.4", PessoaFisica),
        SanOutroNome("2.16.76.1.3.5", Eleitor),
        SanOutroNome("2.16.76.1.3.1", PessoaFisica, V_ASN1_UTF8STRING),
        SanOutroNome("1.3.6.1.4.1.311.20.2.3", "fulano@upn", V_ASN1_UTF8STRING),
        SanOutroNome("2.16.76.1.3.6", Inss, V_ASN1_IA5STRING),
        SanEmail("outro@exemplo.com"),
    };
}

std::vector<EntradaSan> NomesCnpj() {
    return {
        SanEmail("fulano@exemplo.com.br"),
        SanOutroNome("2.16.76.1.3.4", PessoaFisica),
        SanOutroNome("2.16.76.1.3.2", Responsavel),
        SanOutroNome("2.16.76.1.3.1", PessoaFisica),
        SanOutroNome("2.16.76.1.3.3", Cnpj),
        SanOutroNome("2.16.76.1.3.5", Eleitor),
        SanOutroNome("2.16.76.1.3.7", "000000000000"),
        SanOutroNome("2.16.76.1.3.6", Inss),
        SanOutroNome("2.16.76.1.3.2", Responsavel, V_ASN1_UTF8STRING),
        SanEmail("outro@exemplo.com"),
    };
}

// The class goes into the second OU, after one that names no class, so the search has to go past a
// unit that does not match. The CN serves the subject search of the store test.
OpcoesCertificado Icp(const std::string &unidade, std::vector<EntradaSan> san) {
    OpcoesCertificado o;
    o.titular = {{"C", "BR"}, {"O", "ICP-Brasil"}, {"OU", "Secretaria da Receita Federal do Brasil - RFB"},
                 {"OU", unidade}, {"CN", "FULANO DE TAL:12345678901"}};
    // The length is given explicitly, so the bytes are taken by count and not up to a NUL. They
    // print as 010ABC.
    o.serie = std::string("\x01\x0A\xBC", 3);
    o.san = std::move(san);
    return o;
}

// tamanho goes in as the size offered and comes out as what the call left there: the text's length
// on success, the size needed when the area is too small, and otherwise the value passed in.
struct Resultado {
    int resultado;
    std::string info;
    int tamanho;
    std::string msg;
};

// The area really has 30,000 bytes whatever size is announced, so small or negative sizes can be
// tried without risk to memory, and a write made despite them shows up among the '#' characters.
Resultado Obter(PCCERT_CONTEXT c, int tamanho = 30000) {
    std::string area(30000, '#');
    // Filled beforehand so that a success which left the old message standing would be noticed:
    // callers expect an empty text.
    char msg[400] = "mensagem anterior";
    Resultado r;
    r.tamanho = tamanho;
    r.resultado = ObterInfoICP_brasil(c, &area[0], &r.tamanho, msg, sizeof msg);
    // If no NUL was written, the result is an empty text rather than 30,000 fill characters.
    r.info = area.substr(0, area.find('\0') == std::string::npos ? 0 : area.find('\0'));
    if (r.resultado != 0) {
        EXPECT_EQ(area, std::string(30000, '#')) << "no failure writes into the output area";
    }
    r.msg = msg;
    return r;
}

// The context can be released before returning because Resultado holds copies. A certificate that
// gives no context returns -9, which matches neither 0 nor -1, so the caller's own check fails as
// well.
Resultado ObterDeBytes(const CertificadoGerado &g, int tamanho = 30000) {
    PCCERT_CONTEXT c = CriarContextoCertificado((const unsigned char *)g.der.data(), (int)g.der.size());
    EXPECT_NE(c, nullptr);
    if (!c) return {-9, "", 0, ""};
    Resultado r = Obter(c, tamanho);
    LiberarContextoCertificado(c);
    return r;
}

// The line has a fixed head, made of the hash, the class if there is one and the serial number.
// Then come the alternative names in certificate order, not grouped by kind. Without a class only
// the e-mails remain. Values are cut by position: 20 characters hold the birth date, the CPF and
// one digit, giving NIS=1 and an empty RG, and a 16-digit INSS number keeps its first 12.
TEST(ObterInfoICPBrasil, IdentityLines) {
    struct Caso {
        const char *nome;
        OpcoesCertificado opcoes;
        std::string depoisDoHash;   // the line after "HASH do Certificado=<sha1>"
    } casos[] = {
        {"e-CPF", Icp("SRF e-CPF", NomesCpf()),
         ",Certificado=SRF e-CPF,Numero de Serie=010ABC,Email=fulano@exemplo.com.br" + CamposCpf +
             ",Cadastro INSS=" + Inss + CamposEleitor + ",Email=outro@exemplo.com"},
        {"e-CNPJ", Icp("SRF e-CNPJ", NomesCnpj()),
         ",Certificado=SRF e-CNPJ,Numero de Serie=010ABC,Email=fulano@exemplo.com.br" + CamposResponsavelCnpj +
             ",Responsavel=" + Responsavel + ",CNPJ Titular=" + Cnpj + ",Cadastro INSS=000000000000" +
             ",Email=outro@exemplo.com"},
        {"no class", Icp("Outra AC", NomesCpf()),
         ",Numero de Serie=010ABC,Email=fulano@exemplo.com.br,Email=outro@exemplo.com"},
        {"class value with more text", Icp("SRF e-CPF A3", {SanOutroNome("2.16.76.1.3.6", Inss)}),
         ",Certificado=SRF e-CPF,Numero de Serie=010ABC,Cadastro INSS=" + Inss},
        {"short fields", Icp("SRF e-CPF", {SanOutroNome("2.16.76.1.3.1", PessoaFisica.substr(0, 20)),
                                           SanOutroNome("2.16.76.1.3.5", Eleitor.substr(0, 13)),
                                           SanOutroNome("2.16.76.1.3.6", "12345"),
                                           SanOutroNome("2.16.76.1.3.1", "")}),
         ",Certificado=SRF e-CPF,Numero de Serie=010ABC,CPF=12345678901,NIS=1,RG=,Orgao Expedidor da RG="
         ",Titulo de Eleitor=123456789012,Zona=0,Secao=,Municipio e UF=,Cadastro INSS=12345"
         ",CPF=,NIS=,RG=,Orgao Expedidor da RG="},
        {"long fields are cut", Icp("SRF e-CNPJ", {SanOutroNome("2.16.76.1.3.7", "1234567890123456"),
                                                   SanOutroNome("2.16.76.1.3.4", PessoaFisica + "EXTRA")}),
         ",Certificado=SRF e-CNPJ,Numero de Serie=010ABC,Cadastro INSS=123456789012" + CamposResponsavelCnpj},
        {"empty alternative name", Icp("SRF e-CPF", {}), ",Certificado=SRF e-CPF,Numero de Serie=010ABC"},
    };
    // Index 6 is the "empty alternative name" case, and it moves if a case is inserted before it.
    // The flag makes the extension present but without entries, which succeeds, whereas a
    // certificate lacking the extension fails with E#C4702.
    casos[6].opcoes.comSan = true;
    for (Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        CertificadoGerado g = GerarCertificado(c.opcoes);
        Resultado r = ObterDeBytes(g);
        ASSERT_EQ(r.resultado, 0) << r.msg;
        // The hash is taken from the certificate just made, since it cannot be known in advance.
        std::string esperado = "HASH do Certificado=" + g.sha1Hex + c.depoisDoHash;
        EXPECT_EQ(r.info, esperado);
        // On success the size is the text's length without its NUL.
        EXPECT_EQ(r.tamanho, (int)esperado.size());
        EXPECT_EQ(r.msg, "") << "the message buffer is emptied";
    }
}

TEST(ObterInfoICPBrasil, ClassComesFromTheFirstOrganisationalUnitPiece) {
    // A subject name of more than 2,000 characters is searched in its first 1,999.
    std::vector<std::pair<std::string, std::string>> longo(30, {"OU", std::string(60, 'x')});
    // The thirty values alone make 1,800 characters. The attribute types and separators between
    // them carry the name past 1,999, so a class put at the end is out of reach and one put in
    // front is not.
    auto classeDepois = longo, classeAntes = longo;
    classeDepois.push_back({"OU", "SRF e-CPF"});
    classeAntes.insert(classeAntes.begin(), {"OU", "SRF e-CNPJ"});
    struct Caso {
        std::vector<std::pair<std::string, std::string>> titular;
        std::string classe;
    } casos[] = {
        {classeDepois, ""},
        {classeAntes, ",Certificado=SRF e-CNPJ"},
        {{{"OU", "SRF e-CNPJ"}, {"OU", "SRF e-CPF"}}, ",Certificado=SRF e-CNPJ"},
        {{{"OU", "SRF e-CPF"}, {"OU", "SRF e-CNPJ"}}, ",Certificado=SRF e-CPF"},
        {{{"CN", "SRF e-CPF"}}, ""},          // not an organisational unit
        {{{"OU", "srf e-cpf"}}, ""},          // case matters
        {{{"OU", "AC SRF e-CPF"}, {"CN", "x"}}, ""},  // the unit's value must start with it
        // Long values stand whole in the name: the class beyond its first
        // 1,999 characters is not found, the one before them is.
        {{{"OU", std::string(1500, 'u')}, {"OU", std::string(600, 'v')}, {"OU", "SRF e-CPF"}}, ""},
        {{{"OU", std::string(1500, 'u')}, {"OU", "SRF e-CPF"}, {"OU", std::string(600, 'v')}},
         ",Certificado=SRF e-CPF"},
    };
    for (Caso &c : casos) {
        OpcoesCertificado o;
        o.titular = c.titular;
        o.serie = "\x05";
        o.san = {SanEmail("a@b")};
        CertificadoGerado g = GerarCertificado(o);
        Resultado r = ObterDeBytes(g);
        ASSERT_EQ(r.resultado, 0) << r.msg;
        // The whole line is compared, so an empty classe proves that the ",Certificado=" field is
        // missing altogether and not just blank. The one-byte serial prints as two digits, 05.
        EXPECT_EQ(r.info, "HASH do Certificado=" + g.sha1Hex + c.classe + ",Numero de Serie=05,Email=a@b");
    }
}

TEST(ObterInfoICPBrasil, SerialNumberText) {
    auto repetir = [](const std::string &s, int n) {
        std::string r;
        for (int i = 0; i < n; i++) r += s;
        return r;
    };
    // A first byte of 0x80 or more gets a 00 before it in the encoded INTEGER, and that byte
    // counts towards the limit. Thus 0xFF with 47 more bytes makes 49 and passes, while 0xFF with
    // 48 more makes 50 and fails.
    struct Caso {
        std::string serie;     // big-endian magnitude
        std::string texto;     // "" when the call must fail
    } casos[] = {
        {std::string("\x01\x0A\xBC", 3), "010ABC"},
        {std::string("\x80\x01", 2), "008001"},   // the INTEGER's sign byte is one of its bytes
        // 49 bytes fit the serial's text, 50 do not.
        {repetir("\x7F", 49), repetir("7F", 49)},
        {"\xFF" + repetir("\x01", 47), "00FF" + repetir("01", 47)},
        {repetir("\x7F", 50), ""},
        {"\xFF" + repetir("\x01", 48), ""},
    };
    for (Caso &c : casos) {
        SCOPED_TRACE(c.serie.size());
        OpcoesCertificado o;
        o.serie = c.serie;
        // The call needs an alternative name to succeed, and the Email field it adds supplies the
        // comma that ends the serial number.
        o.san = {SanEmail("a@b")};
        CertificadoGerado g = GerarCertificado(o);
        Resultado r = ObterDeBytes(g);
        if (c.texto.empty()) {
            EXPECT_EQ(r.resultado, -1);
            // Both failing serials have 50 bytes once the sign byte is counted, so one message
            // fits both.
            EXPECT_EQ(r.msg, "E#C4707: O número de série do certificado tem 50 bytes, mais que os 49 aceitos!\n");
        } else {
            ASSERT_EQ(r.resultado, 0) << r.msg;
            // The commas on both sides make the match exact: a serial with extra digits before or
            // after would not be found.
            EXPECT_NE(r.info.find(",Numero de Serie=" + c.texto + ","), std::string::npos) << r.info;
        }
    }
}

TEST(ObterInfoICPBrasil, SerialBytesAreKeptLeastSignificantFirst) {
    OpcoesCertificado o;
    o.serie = std::string("\x11\x22\x33", 3);
    o.san = {SanEmail("a@b")};
    CertificadoGerado g = GerarCertificado(o);
    // The cast drops const so that the test can change the decoded data inside the context.
    ContextoCertificado *c =
        (ContextoCertificado *)CriarContextoCertificado((const unsigned char *)g.der.data(), (int)g.der.size());
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(c->info->numeroSerie.tamanho, 3u);
    // The serial was given as 11 22 33, so its last byte stands at index 0.
    EXPECT_EQ(c->info->numeroSerie.bytes[0], 0x33);
    // As the certificate information keeps them: 0x01 0x0A 0xBC give BC0A01.
    c->info->numeroSerie.bytes[0] = 0x01;
    c->info->numeroSerie.bytes[1] = 0x0A;
    c->info->numeroSerie.bytes[2] = 0xBC;
    // The text is built from the decoded data from the highest index down, so the bytes 01 0A BC
    // read as BC0A01. The encoded certificate, left unchanged, still holds the old serial.
    Resultado r = Obter(c);
    EXPECT_NE(r.info.find(",Numero de Serie=BC0A01,"), std::string::npos) << r.info;
    LiberarContextoCertificado(c);
}

TEST(ObterInfoICPBrasil, Failures) {
    std::vector<EntradaSan> muitos;
    // Ten addresses of 24 characters and thirty of 25 make 990, so together with whatever is kept
    // beside the texts they exceed the 1,000 bytes of room.
    for (int i = 0; i < 40; i++) muitos.push_back(SanEmail("endereco" + std::to_string(i) + "@exemplo.com.br"));
    // The SEQUENCE case has a subject without a class, so an other name that cannot be decoded
    // fails the call even where no other name would be printed.
    struct Caso {
        const char *nome;
        OpcoesCertificado opcoes;
        std::string msg;        // the whole message, or its beginning when it ends in the system's text
        bool comTexto;
    } casos[] = {
        {"no alternative name", Icp("SRF e-CPF", {}),
         "E#C4702: O certificado n\xE3o tem nome alternativo para o assuntol!\n", false},
        {"other name that is a SEQUENCE", Icp("Outra AC", {SanEmail("a@b"),
                                                          SanOutroNomeDer("1.2.3.4", std::string("\x30\x03\x02\x01\x05", 5))}),
         "E#C4704: Erro ao tentar decodificar outro nome do certificado!\n", true},
        {"malformed alternative name", Icp("SRF e-CPF", {}),
         "E#C4703: Erro ao tentar obter o conteúdo do nome alternativo para o assunto do do certificado!\n", true},
        {"alternative name larger than its room", Icp("SRF e-CPF", muitos),
         "E#C4703: Erro ao tentar obter o conteúdo do nome alternativo para o assunto do do certificado!\n", true},
        {"empty subject", Icp("SRF e-CPF", {SanEmail("a@b")}),
         "E#C4701: Ocorreu erro ao tentar obter o RDN do certificado digital!\n", true},
    };
    // Index 2 is the malformed case. Its outer header announces six bytes, but only five follow.
    casos[2].opcoes.sanBruto = std::string("\x30\x06\xA0\x04\x06\x02\x2A", 7);  // length runs past the end
    // The helper always fills the subject, so it is emptied here for the last case, which keeps a
    // valid alternative name so that only the subject can fail.
    casos[4].opcoes.titular = {};
    for (Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        CertificadoGerado g = GerarCertificado(c.opcoes);
        Resultado r = ObterDeBytes(g, 1234);
        EXPECT_EQ(r.resultado, -1);
        // The size passed in must come back as it was, so a caller can tell these failures from a
        // short area.
        EXPECT_EQ(r.tamanho, 1234) << "only E#C4705 changes the size";
        // Only the beginning is fixed where the system's text follows. The check after it requires
        // that something does follow.
        EXPECT_EQ(r.msg.substr(0, c.msg.size()), c.msg);
        if (c.comTexto) EXPECT_GT(r.msg.size(), c.msg.size()) << "the system's text follows";
        else EXPECT_EQ(r.msg, c.msg);
    }
}

TEST(ObterInfoICPBrasil, OutputSizeAndArguments) {
    CertificadoGerado g = GerarCertificado(Icp("SRF e-CPF", NomesCpf()));
    Resultado cheio = ObterDeBytes(g);
    ASSERT_EQ(cheio.resultado, 0);
    // n leaves out the NUL, so n + 1 is the smallest size that succeeds and n itself is one too
    // few.
    const int n = (int)cheio.info.size();
    for (int tamanho : {n + 1, n + 100}) {
        Resultado r = ObterDeBytes(g, tamanho);
        EXPECT_EQ(r.resultado, 0);
        EXPECT_EQ(r.tamanho, n);
        EXPECT_EQ(r.info, cheio.info);
    }
    // Zero and negative sizes are treated as too small, with the same message, and not as errors
    // of their own.
    for (int tamanho : {n, 1, 0, -5}) {
        SCOPED_TRACE(tamanho);
        Resultado r = ObterDeBytes(g, tamanho);
        EXPECT_EQ(r.resultado, -1);
        // The size needed includes the NUL, so a caller can allocate exactly this much and call
        // again.
        EXPECT_EQ(r.tamanho, n + 1);
        EXPECT_EQ(r.msg, "E#C4705: Tamanho da \xE1rea de mensagem \xE9 insuficiente. Precisa ter ao menos " +
                             std::to_string(n + 1) + " bytes.\n");
    }
    const std::string invalido = "E#C4706: Certificado digital, área de saída ou tamanho não informado!\n";
    PCCERT_CONTEXT c = CriarContextoCertificado((const unsigned char *)g.der.data(), (int)g.der.size());
    char area[10] = "intocada", msg[200];
    int tamanho = 10;
    EXPECT_EQ(ObterInfoICP_brasil(nullptr, area, &tamanho, msg, sizeof msg), -1);
    EXPECT_EQ(msg, invalido);
    EXPECT_EQ(ObterInfoICP_brasil(c, nullptr, &tamanho, msg, sizeof msg), -1);
    EXPECT_EQ(msg, invalido);
    EXPECT_EQ(ObterInfoICP_brasil(c, area, nullptr, msg, sizeof msg), -1);
    EXPECT_EQ(msg, invalido);
    // All the arguments checked above are present now, so this call fails for its 10-byte area. It
    // must do so without a message buffer and still report the size needed.
    EXPECT_EQ(ObterInfoICP_brasil(c, area, &tamanho, nullptr, 0), -1);
    // None of the four failed calls may write to the area.
    EXPECT_STREQ(area, "intocada");
    // This value comes from the last call, the only one of the four that got as far as comparing
    // sizes.
    EXPECT_EQ(tamanho, n + 1);
    LiberarContextoCertificado(c);
    // Bytes that are not one certificate give no context.
    EXPECT_EQ(CriarContextoCertificado((const unsigned char *)g.der.data(), (int)g.der.size() - 1), nullptr);
    EXPECT_EQ(CriarContextoCertificado((const unsigned char *)"\x30\x00", 2), nullptr);
    EXPECT_NE(UltimoErroCertificado(), 0u);
    EXPECT_NE(std::string(TextoUltimoErroCertificado()), "");
}

TEST(ObterInfoICPBrasil, ContextFromTheStoreFolder) {
    PastaTemporaria dir;
    RepositorioTemporario repositorio(dir / "My");
    // Comes first in file-name order, so the search has to pass over a certificate that does not
    // match.
    CertificadoGerado outro = GerarCertificado(OpcoesCertificado());
    CertificadoGerado g = GerarCertificado(Icp("SRF e-CPF", NomesCpf()));
    repositorio.Adicionar("a.pem", outro);
    repositorio.Adicionar("b.pem", g, false);
    Resultado deBytes = ObterDeBytes(g);
    ASSERT_EQ(deBytes.resultado, 0);
    RepositorioCertificados *r = AbrirRepositorioCertificados("My");
    ASSERT_NE(r, nullptr);
    // Part of the subject in lower case is enough to match "FULANO DE TAL:12345678901". The file
    // holds no key, and the search does not need one.
    PCCERT_CONTEXT c = ProcurarCertificadoPorTitular(r, "fulano de tal");
    ASSERT_NE(c, nullptr);
    FecharRepositorioCertificados(r);  // the context outlives its store
    EXPECT_EQ(Obter(c).info, deBytes.info);
    LiberarContextoCertificado(c);
}

// A host loads libVormelio and libVormelioCert and passes the contexts of one to the other.
TEST(ObterInfoICPBrasil, HostThroughTheSharedLibraries) {
    const std::string binarios = VORMELIO_TEST_BINARY_DIR;
    // RTLD_NOW resolves the functions at loading, so a missing one shows up here and not in the
    // middle of a call. RTLD_LOCAL keeps the names out of the global scope, so the test reaches
    // them through the handles.
    void *cert = dlopen((binarios + "/libVormelioCert.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(cert, nullptr) << dlerror();
    void *lib = dlopen((binarios + "/libVormelio.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!lib) {
        // The build makes both before this program; without it the build itself has failed.
        const std::string erro = dlerror();  // dlclose frees dlerror's text
        dlclose(cert);
        GTEST_SKIP() << "libVormelio.so not loadable (its link failed?): " << erro;
    }
    auto abrir = (RepositorioCertificados * (*)(const char *)) dlsym(cert, "AbrirRepositorioCertificados");
    auto fechar = (int (*)(RepositorioCertificados *))dlsym(cert, "FecharRepositorioCertificados");
    auto enumerar = (PCCERT_CONTEXT(*)(RepositorioCertificados *, PCCERT_CONTEXT))dlsym(cert, "EnumerarCertificados");
    auto porHash = (PCCERT_CONTEXT(*)(RepositorioCertificados *, const unsigned char *, int))dlsym(
        cert, "ProcurarCertificadoPorHash");
    auto criar = (PCCERT_CONTEXT(*)(const unsigned char *, int))dlsym(cert, "CriarContextoCertificado");
    auto liberar = (int (*)(PCCERT_CONTEXT))dlsym(cert, "LiberarContextoCertificado");
    auto obter = (int (*)(PCCERT_CONTEXT, char *, int *, char *, int))dlsym(lib, "ObterInfoICP_brasil");
    // Every pointer is checked before its first use, because a call through a null one would end
    // the whole program instead of failing this test.
    ASSERT_TRUE(abrir && fechar && enumerar && porHash && criar && liberar && obter);
    auto ultimoErro = (uint32_t(*)(void))dlsym(cert, "UltimoErroCertificado");
    auto textoUltimoErro = (const char *(*)(void))dlsym(cert, "TextoUltimoErroCertificado");
    ASSERT_TRUE(ultimoErro && textoUltimoErro);
    // The certificate library shows none of libVormelio's functions, and the
    // certificate code is there once: libVormelio holds no copy of its own.
    EXPECT_EQ(dlsym(cert, "ObterInfoICP_brasil"), nullptr);
    // The search reaches the certificate library through libVormelio's dependencies, and equal
    // addresses prove that both use one copy. The checks on the last error at the end of this test
    // rest on that, since a second copy would keep an error of its own.
    EXPECT_EQ(dlsym(lib, "CriarContextoCertificado"), dlsym(cert, "CriarContextoCertificado"));
    EXPECT_EQ(dlsym(lib, "DefinirErroCertificado"), dlsym(cert, "DefinirErroCertificado"));

    PastaTemporaria dir;
    RepositorioTemporario repositorio(dir / "My");
    CertificadoGerado cpf = GerarCertificado(Icp("SRF e-CPF", NomesCpf()));
    CertificadoGerado cnpj = GerarCertificado(Icp("SRF e-CNPJ", NomesCnpj()));
    repositorio.Adicionar("2.pem", cpf);
    repositorio.Adicionar("1.pem", cnpj, false);
    // The expected lines come from direct calls, and the results obtained through the loaded
    // libraries are compared with them.
    const std::string esperadoCpf = ObterDeBytes(cpf).info, esperadoCnpj = ObterDeBytes(cnpj).info;

    RepositorioCertificados *r = abrir("My");
    ASSERT_NE(r, nullptr);
    std::vector<std::string> linhas;
    for (PCCERT_CONTEXT c = enumerar(r, nullptr); c; c = enumerar(r, c)) {
        char info[4000], msg[300];
        // Set again on each pass because the call replaces it with the text's length. Kept from
        // the pass before, it would offer too little room for a line of the same length or longer.
        int tamanho = sizeof info;
        ASSERT_EQ(obter(c, info, &tamanho, msg, sizeof msg), 0) << msg;
        linhas.push_back(info);
    }
    // The e-CNPJ certificate was added second but its file is 1.pem, so its line comes first.
    EXPECT_EQ(linhas, (std::vector<std::string>{esperadoCnpj, esperadoCpf})) << "file-name order";
    unsigned char hash[20];
    for (int i = 0; i < 20; i++) hash[i] = (unsigned char)std::stoi(cpf.sha1Hex.substr(2 * i, 2), nullptr, 16);
    PCCERT_CONTEXT c = porHash(r, hash, 20);
    ASSERT_NE(c, nullptr);
    // A context found by hash also stays usable after its store is closed, as the call below
    // shows.
    fechar(r);
    char info[4000], msg[300];
    int tamanho = sizeof info;
    ASSERT_EQ(obter(c, info, &tamanho, msg, sizeof msg), 0) << msg;
    EXPECT_EQ(info, esperadoCpf);
    liberar(c);

    c = criar((const unsigned char *)cnpj.der.data(), (int)cnpj.der.size());
    ASSERT_NE(c, nullptr);
    // After the success above this holds the length of the e-CPF line, so the full size is
    // restored before the next call.
    tamanho = sizeof info;
    ASSERT_EQ(obter(c, info, &tamanho, msg, sizeof msg), 0) << msg;
    EXPECT_EQ(info, esperadoCnpj);
    liberar(c);

    // A failure inside libVormelio's use of the certificate services is the
    // host's last certificate error too: there is one per thread.
    EXPECT_EQ(criar((const unsigned char *)"\x30\x00", 2), nullptr);
    const uint32_t erroAnterior = ultimoErro();
    // Copied into a string because later failures may change the text behind the returned pointer.
    const std::string textoAnterior = textoUltimoErro();
    OpcoesCertificado malformado = Icp("SRF e-CPF", {});
    malformado.sanBruto = std::string("\x30\x06\xA0\x04\x06\x02\x2A", 7);  // length runs past the end
    CertificadoGerado g = GerarCertificado(malformado);
    c = criar((const unsigned char *)g.der.data(), (int)g.der.size());
    // The certificate itself is accepted. Its alternative name is found malformed only when the
    // identity line asks for it.
    ASSERT_NE(c, nullptr);
    tamanho = sizeof info;
    ASSERT_EQ(obter(c, info, &tamanho, msg, sizeof msg), -1);
    liberar(c);
    // Read after the context was released, so releasing must not clear or replace the last error.
    const std::string texto = textoUltimoErro();
    EXPECT_NE(ultimoErro(), erroAnterior);
    EXPECT_NE(texto, textoAnterior);
    // An empty text would be found in any message, and the search below would then prove nothing.
    ASSERT_FALSE(texto.empty());
    const std::string mensagem = msg;
    EXPECT_EQ(mensagem.substr(0, 8), "E#C4703:");
    EXPECT_NE(mensagem.find(texto.substr(0, texto.size() - 1)), std::string::npos)
        << "the message carries the host's last error, " << texto;
    // Closed in the reverse order of loading, the dependent library first. By now the contexts are
    // released, and the function pointers must not be used any more.
    dlclose(lib);
    dlclose(cert);
}

}  // namespace
