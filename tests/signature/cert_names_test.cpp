// Name strings of certificates: the simple display name's order of
// attributes and alternative names, and values far longer than any
// attribute's upper bound taken whole.
#include <gtest/gtest.h>

#include "platform/cert_context.h"
#include "platform/cert_error.h"
#include "support/certificates.h"

namespace {

typedef std::vector<std::pair<std::string, std::string>> Atributos;

std::string Nome(const OpcoesCertificado &o, uint32_t tipo, uint32_t tipoTexto, uint32_t *caracteres = nullptr) {
    CertificadoGerado g = GerarCertificado(o);
    PCCERT_CONTEXT c = CriarContextoCertificado((const unsigned char *)g.der.data(), (int)g.der.size());
    EXPECT_NE(c, nullptr);
    if (!c) return "<no context>";
    std::string area(9000, '#');
    uint32_t n = ObterNomeCertificado(c, tipo, tipoTexto, &area[0], (uint32_t)area.size());
    if (caracteres) *caracteres = n;
    LiberarContextoCertificado(c);
    return area.substr(0, area.find('\0'));
}

TEST(NomeCertificado, SimpleDisplayNameTakesTheFirstAttributeOfTheRule) {
    struct Caso {
        const char *nome;
        Atributos titular;
        std::vector<EntradaSan> san;
        std::string exibido;
    } casos[] = {
        {"CN first", {{"C", "BR"}, {"O", "Org"}, {"OU", "Unidade"}, {"CN", "Fulano"}}, {}, "Fulano"},
        {"OU before O", {{"C", "BR"}, {"O", "Org"}, {"OU", "Unidade"}}, {}, "Unidade"},
        {"O", {{"C", "BR"}, {"L", "Recife"}, {"O", "Org"}}, {SanEmail("a@b.br")}, "Org"},
        {"e-mail attribute", {{"C", "BR"}, {"emailAddress", "e@mail.br"}}, {SanEmail("a@b.br")}, "e@mail.br"},
        {"empty CN skipped", {{"CN", ""}, {"O", "Org"}}, {}, "Org"},
        // An attribute of the rule in a directory name of the alternative
        // name comes before the later attributes of the subject.
        {"CN of a directory name", {{"C", "BR"}, {"O", "Org"}},
         {SanEmail("a@b.br"), SanDiretorio({{"C", "BR"}, {"CN", "Diretorio"}})}, "Diretorio"},
        {"O of a directory name", {{"C", "BR"}, {"L", "Recife"}},
         {SanDiretorio({{"L", "Olinda"}, {"O", "Org Alternativa"}}), SanEmail("a@b.br")}, "Org Alternativa"},
        {"first rfc822Name", {{"C", "BR"}, {"L", "Recife"}},
         {SanDns("x.br"), SanEmail("primeiro@b.br"), SanEmail("segundo@b.br")}, "primeiro@b.br"},
        // Nothing of the rule: the subject's first attribute.
        {"country and locality only", {{"C", "BR"}, {"L", "S\xC3\xA3o Paulo"}}, {}, "BR"},
        {"locality first", {{"L", "S\xC3\xA3o Paulo"}, {"C", "BR"}}, {SanDns("x.br")}, "S\xE3o Paulo"},
        {"no name at all", {}, {}, ""},
    };
    for (const Caso &k : casos) {
        SCOPED_TRACE(k.nome);
        OpcoesCertificado o;
        o.titular = k.titular;
        o.san = k.san;
        uint32_t n = 0;
        EXPECT_EQ(Nome(o, NOME_EXIBICAO_SIMPLES, 0, &n), k.exibido);
        EXPECT_EQ(n, k.exibido.size() + 1) << "characters written, NUL included";
        if (k.exibido.empty()) {
            EXPECT_EQ(UltimoErroCertificado(), ERRO_CERT_NAO_ACHADO);
        }
    }
}

// Values come in the code page the archive names use, the unassigned bytes
// included: a C1 control character is its own byte, a character the code
// page lacks is '?'.
TEST(NomeCertificado, ValuesInTheCodePageOfTheArchiveNames) {
    OpcoesCertificado o;
    o.titular = {{"CN", "Caf\xC3\xA9 \xC2\x81\xC2\x9D \xE2\x82\xAC \xC4\x80"}};
    EXPECT_EQ(Nome(o, NOME_EXIBICAO_SIMPLES, 0), "Caf\xE9 \x81\x9D \x80 ?");
}

TEST(NomeCertificado, LongValuesAreTakenWhole) {
    OpcoesCertificado o;
    const std::string longo(3000, 'u');
    o.titular = {{"C", "BR"}, {"OU", longo}, {"CN", std::string(1500, 'c')}};
    EXPECT_EQ(Nome(o, NOME_RDN, TEXTO_NOME_OID, nullptr),
              "2.5.4.6=BR, 2.5.4.11=" + longo + ", 2.5.4.3=" + std::string(1500, 'c'));
    EXPECT_EQ(Nome(o, NOME_EXIBICAO_SIMPLES, 0, nullptr), std::string(1500, 'c'));
}

}  // namespace
