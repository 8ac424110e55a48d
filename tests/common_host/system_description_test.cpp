// The description of the system's version, from injected version records,
// and the record this system reports.
#include <gtest/gtest.h>

#include "common/system_description.h"
#include "support/fixtures.h"

#include <string.h>

#include <string>

namespace {

// One row holds the fields of a version record, copied by Registro, and the text DescreverSistema
// must give for them. The rows are filled by position, so a field added or moved here must be
// added or moved in each row of CasosVersao and in the two rows built inside the tests below.
struct CasoVersao {
    uint32_t plataforma, maior, menor, build;
    const char *csd;
    uint8_t tipoProduto;
    uint16_t suite, arquitetura;
    int temTipoEdicao;
    uint32_t tipoEdicao;
    int servidorR2;
    const char *esperado;
};

// Short names keep a row on one line. Their types match the fields of CasoVersao, because a braced
// row refuses a narrowing conversion of a value that is not a constant known to fit.
constexpr uint8_t WS = PRODUTO_ESTACAO, SRV = PRODUTO_SERVIDOR, DC = PRODUTO_CONTROLADOR_DOMINIO;
constexpr uint32_t W9X = PLATAFORMA_WIN32_WINDOWS, NT = PLATAFORMA_WIN32_NT;
constexpr uint16_t X86 = ARQUITETURA_X86, X64 = ARQUITETURA_X64, IA64 = ARQUITETURA_ITANIUM;

// The expected texts are exact to the blank. An empty service pack leaves two blanks before
// "(Build", and a build of 0x12345678 keeps 0x5678, which is 22136. The \xE3 is one byte of a
// single-byte code page; the escape ends there because the "o" after it is no hex digit. Rows with
// two suite bits fix which one wins: compute cluster over datacenter, datacenter over enterprise,
// enterprise over blade.
const CasoVersao CasosVersao[] = {
    {PLATAFORMA_WIN32S, 3, 11, 0, "", 0, 0, X86, 0, 0, 0, "Microsoft Win32s"},
    // The 9x family: only major 4, no build or service pack shown.
    {W9X, 4, 0, 950, " C", 0, 0, X86, 0, 0, 0, "Microsoft Windows 95 OSR2"},
    {W9X, 4, 0, 950, " B", 0, 0, X86, 0, 0, 0, "Microsoft Windows 95"},
    {W9X, 4, 0, 950, "", 0, 0, X86, 0, 0, 0, "Microsoft Windows 95"},
    {W9X, 4, 10, 2222, " A", 0, 0, X86, 0, 0, 0, "Microsoft Windows 98 SE"},
    {W9X, 4, 10, 1998, "A", 0, 0, X86, 0, 0, 0, "Microsoft Windows 98"},
    {W9X, 4, 90, 3000, "", 0, 0, X86, 0, 0, 0, "Microsoft Windows Me"},
    {W9X, 4, 20, 0, "", 0, 0, X86, 0, 0, 0, ""},
    {W9X, 5, 0, 0, "", 0, 0, X86, 0, 0, 0, ""},
    // NT 4 and older: the version numbers in the tail.
    {NT, 4, 0, 1381, "Service Pack 6", WS, 0, X86, 0, 0, 0,
     "Microsoft Windows NT version 4.0 Service Pack 6 (Build 1381)"},
    {NT, 3, 51, 1057, "", SRV, 0, X86, 0, 0, 0, "Microsoft Windows NT version 3.51  (Build 1057)"},
    // 6.x products, editions and architectures.
    {NT, 6, 0, 6002, "Service Pack 2", WS, 0, X86, 1, 1, 0,
     "Microsoft Windows Vista Ultimate Edition, 32-bit Service Pack 2 (Build 6002)"},
    {NT, 6, 0, 6001, "Service Pack 1", SRV, 0, X64, 1, 8, 0,
     "Microsoft Windows Server 2008 Datacenter Edition, 64-bit Service Pack 1 (Build 6001)"},
    {NT, 6, 1, 7601, "Service Pack 1", WS, 0, X64, 1, 3, 0,
     "Microsoft Windows 7 Home Premium Edition, 64-bit Service Pack 1 (Build 7601)"},
    {NT, 6, 1, 7600, "", DC, 0, IA64, 1, 15, 0,
     "Microsoft Windows Server 2008 R2 Enterprise Edition for Itanium-based Systems  (Build 7600)"},
    {NT, 6, 2, 9200, "", WS, 0, X64, 1, 48, 0, "Microsoft Windows 8 , 64-bit  (Build 9200)"},
    {NT, 6, 2, 9200, "", SRV, 0, X64, 1, 7, 0,
     "Microsoft Windows Server 2012 Standard Edition, 64-bit  (Build 9200)"},
    {NT, 6, 3, 9600, "", WS, 0, X86, 1, 4, 0,
     "Microsoft Windows 8.1 Enterprise Edition, 32-bit  (Build 9600)"},
    {NT, 6, 3, 9600, "", SRV, 0, X64, 1, 10, 0,
     "Microsoft Windows Server 2012 R2 Enterprise Edition, 64-bit  (Build 9600)"},
    {NT, 6, 4, 9841, "", WS, 0, X64, 0, 0, 0, "Microsoft Windows vers\xE3o 6.4 , 64-bit  (Build 9841)"},
    {NT, 6, 4, 9841, "", SRV, 0, ARQUITETURA_ARM64, 0, 0, 0,
     "Microsoft Windows Server vers\xE3o 6.4   (Build 9841)"},
    // Build numbers show their low 16 bits.
    {NT, 6, 1, 0x12345678, "", WS, 0, X86, 1, 6, 0,
     "Microsoft Windows 7 Business Edition, 32-bit  (Build 22136)"},
    // 5.2: R2, storage, home server, XP x64, then the server editions.
    {NT, 5, 2, 3790, "Service Pack 2", SRV, 0, X86, 0, 0, 1,
     "Microsoft Windows Server 2003 R2, Standard Edition Service Pack 2 (Build 3790)"},
    {NT, 5, 2, 3790, "", SRV, SUITE_SERVIDOR_ARMAZENAMENTO, X86, 0, 0, 0,
     "Microsoft Windows Storage Server 2003Standard Edition  (Build 3790)"},
    {NT, 5, 2, 3790, "", SRV, SUITE_SERVIDOR_ARMAZENAMENTO | SUITE_ENTERPRISE, X86, 0, 0, 0,
     "Microsoft Windows Server 2003, Enterprise Edition  (Build 3790)"},
    {NT, 5, 2, 3790, "", SRV, SUITE_SERVIDOR_DOMESTICO, X86, 0, 0, 0,
     "Microsoft Windows Home ServerStandard Edition  (Build 3790)"},
    {NT, 5, 2, 3790, "Service Pack 2", WS, 0, X64, 0, 0, 0,
     "Microsoft Windows XP Professional x64 Edition Service Pack 2 (Build 3790)"},
    {NT, 5, 2, 3790, "", WS, 0, X86, 0, 0, 0, "Microsoft Windows Server 2003,   (Build 3790)"},
    {NT, 5, 2, 3790, "", SRV, SUITE_DATACENTER, IA64, 0, 0, 0,
     "Microsoft Windows Server 2003, Datacenter Edition for Itanium-based Systems  (Build 3790)"},
    {NT, 5, 2, 3790, "", SRV, SUITE_ENTERPRISE, IA64, 0, 0, 0,
     "Microsoft Windows Server 2003, Enterprise Edition for Itanium-based Systems  (Build 3790)"},
    {NT, 5, 2, 3790, "", SRV, 0, IA64, 0, 0, 0, "Microsoft Windows Server 2003,   (Build 3790)"},
    {NT, 5, 2, 3790, "", SRV, SUITE_DATACENTER, X64, 0, 0, 0,
     "Microsoft Windows Server 2003, Datacenter x64 Edition  (Build 3790)"},
    {NT, 5, 2, 3790, "", SRV, SUITE_ENTERPRISE, X64, 0, 0, 0,
     "Microsoft Windows Server 2003, Enterprise x64 Edition  (Build 3790)"},
    {NT, 5, 2, 3790, "", SRV, 0, X64, 0, 0, 0,
     "Microsoft Windows Server 2003, Standard x64 Edition  (Build 3790)"},
    {NT, 5, 2, 3790, "", SRV, SUITE_SERVIDOR_COMPUTACAO | SUITE_DATACENTER, X86, 0, 0, 0,
     "Microsoft Windows Server 2003, Compute Cluster Edition  (Build 3790)"},
    {NT, 5, 2, 3790, "", SRV, SUITE_DATACENTER | SUITE_ENTERPRISE, X86, 0, 0, 0,
     "Microsoft Windows Server 2003, Datacenter Edition  (Build 3790)"},
    {NT, 5, 2, 3790, "", SRV, SUITE_ENTERPRISE | SUITE_BLADE, X86, 0, 0, 0,
     "Microsoft Windows Server 2003, Enterprise Edition  (Build 3790)"},
    {NT, 5, 2, 3790, "", SRV, SUITE_BLADE, X86, 0, 0, 0,
     "Microsoft Windows Server 2003, Web Edition  (Build 3790)"},
    // 5.1 and 5.0.
    {NT, 5, 1, 2600, "Service Pack 3", WS, SUITE_PESSOAL, X86, 0, 0, 0,
     "Microsoft Windows XP Home Edition Service Pack 3 (Build 2600)"},
    {NT, 5, 1, 2600, "Service Pack 3", WS, 0, X86, 0, 0, 0,
     "Microsoft Windows XP Professional Service Pack 3 (Build 2600)"},
    {NT, 5, 0, 2195, "Service Pack 4", WS, SUITE_DATACENTER, X86, 0, 0, 0,
     "Microsoft Windows 2000 Professional Service Pack 4 (Build 2195)"},
    {NT, 5, 0, 2195, "", SRV, SUITE_DATACENTER | SUITE_ENTERPRISE, X86, 0, 0, 0,
     "Microsoft Windows 2000 Datacenter Server  (Build 2195)"},
    {NT, 5, 0, 2195, "", DC, SUITE_ENTERPRISE, X86, 0, 0, 0,
     "Microsoft Windows 2000 Advanced Server  (Build 2195)"},
    // The basic record carries no product type: not a workstation.
    {NT, 5, 0, 2195, "", 0, 0, X86, 0, 0, 0, "Microsoft Windows 2000 Server  (Build 2195)"},
    // Versions the rules do not name: only the tail.
    {NT, 5, 3, 1, "x", WS, 0, X86, 0, 0, 0, " x (Build 1)"},
    {NT, 10, 0, 19045, "", WS, 0, X64, 1, 48, 0, "  (Build 19045)"},
    // Platforms the rules do not know.
    {3, 6, 1, 7600, "", WS, 0, X86, 0, 0, 0, ""},
    {PLATAFORMA_LINUX, 6, 1, 0, "6.1.0", WS, 0, X64, 0, 0, 0, ""},
};

// Builds the injected record from a row, so the rules can be tried for systems other than the one
// running the test. The row's expected text is not used here, which is why the tests below may
// leave it null.
VersaoSistema Registro(const CasoVersao &c) {
    VersaoSistema v;
    // Clears the bytes no assignment below reaches, such as padding and the rest of csd, so that
    // two runs hand over the same record.
    memset(&v, 0, sizeof v);
    v.plataforma = c.plataforma;
    v.maior = c.maior;
    v.menor = c.menor;
    v.build = c.build;
    // snprintf ends the text inside the field and cuts a service pack text that is longer than it.
    snprintf(v.csd, sizeof v.csd, "%s", c.csd);
    v.tipoProduto = c.tipoProduto;
    v.mascaraSuite = c.suite;
    v.arquitetura = c.arquitetura;
    v.temTipoEdicao = c.temTipoEdicao;
    v.tipoEdicao = c.tipoEdicao;
    v.servidorR2 = c.servidorR2;
    return v;
}

TEST(DescricaoSistema, CadaRegraDaTabela) {
    for (const CasoVersao &caso : CasosVersao) {
        VersaoSistema v = Registro(caso);
        char texto[10000];
        // With the buffer full of 'Z', a row that expects an empty text passes only if the call
        // itself wrote the terminator at the start.
        memset(texto, 'Z', sizeof texto);
        DescreverSistema(&v, texto, sizeof texto);
        // The platform and version in the failure message tell which row broke, since the loop
        // goes on to the next one.
        EXPECT_STREQ(caso.esperado, texto)
            << "plataforma " << caso.plataforma << " " << caso.maior << "." << caso.menor;
    }
}

// Runs the edition codes through one fixed Windows 7 record. Codes without a name, such as 5, 16
// or 0xABCDEF, must leave the edition empty, which gives "Microsoft Windows 7  SP1 (Build 7601)"
// with two blanks.
TEST(DescricaoSistema, EdicoesPorTipoDeProduto) {
    const struct {
        uint32_t tipo;
        const char *edicao;
    } edicoes[] = {
        {1, "Ultimate Edition"}, {2, "Home Basic Edition"}, {3, "Home Premium Edition"},
        {4, "Enterprise Edition"}, {5, ""}, {6, "Business Edition"}, {7, "Standard Edition"},
        {8, "Datacenter Edition"}, {9, "Small Business Server"}, {10, "Enterprise Edition"},
        {11, "Starter Edition"}, {12, "Datacenter Edition (core installation)"},
        {13, "Standard Edition (core installation)"},
        {14, "Enterprise Edition (core installation)"},
        {15, "Enterprise Edition for Itanium-based Systems"}, {16, ""},
        {17, "Web Server Edition"}, {18, "Cluster Server Edition"}, {19, ""},
        {25, "Small Business Server Premium Edition"}, {0, ""}, {0xABCDEF, ""},
    };
    for (const auto &e : edicoes) {
        // The Itanium architecture is chosen because it adds no ", 32-bit" or ", 64-bit" after the
        // edition, so the expected text is the bare edition name between fixed parts. Code 15
        // names Itanium through the edition itself.
        CasoVersao caso = {NT, 6, 1, 7601, "SP1", WS, 0, IA64, 1, e.tipo, 0, nullptr};
        VersaoSistema v = Registro(caso);
        char texto[200];
        DescreverSistema(&v, texto, sizeof texto);
        EXPECT_EQ(std::string("Microsoft Windows 7 ") + e.edicao + " SP1 (Build 7601)", texto)
            << "tipo " << e.tipo;
    }
}

// The size passed counts the terminator, so a size of n leaves room for n - 1 characters. Size 10
// gives "Microsoft", size 22 gives "Microsoft Windows XP " with its last blank, and size 1 gives
// an empty text.
TEST(DescricaoSistema, TextoCortadoNoEspaco) {
    CasoVersao caso = {NT, 5, 1, 2600, "Service Pack 3", WS, 0, X86, 0, 0, 0, nullptr};
    VersaoSistema v = Registro(caso);
    for (int tamanho : {1, 10, 22, 30}) {
        char texto[64];
        memset(texto, 'Z', sizeof texto);
        DescreverSistema(&v, texto, tamanho);
        EXPECT_EQ(std::string("Microsoft Windows XP Professional Service Pack 3 (Build 2600)")
                      .substr(0, (size_t)tamanho - 1),
                  texto);
        // This is the first byte past the space the call was given. It must still hold the 'Z'
        // from the fill, which shows that the terminator was counted inside the size.
        EXPECT_EQ('Z', texto[tamanho]);
    }
}

// Compares the record of the running system with what the uname command says, so the test holds on
// whatever kernel it runs.
TEST(DescricaoSistema, RegistroDesteSistema) {
    VersaoSistema v;
    ASSERT_EQ(0, ObterVersaoSistema(&v));
    std::string release;
    ASSERT_EQ(0, ExecutarComando("uname -r", &release));
    unsigned maior = 0, menor = 0;
    // Reads the first two numbers and stops there: a release of "6.1.0-x" gives 6 and 1. The check
    // is an ASSERT because the comparisons below would otherwise run on the zeros set above.
    ASSERT_EQ(2, sscanf(release.c_str(), "%u.%u", &maior, &menor));
    EXPECT_EQ(PLATAFORMA_LINUX, v.plataforma);
    EXPECT_EQ(maior, v.maior);
    EXPECT_EQ(menor, v.menor);
    // The command's output ends in a line break that the record does not carry. The whole release
    // text is compared, with whatever follows the numbers.
    EXPECT_EQ(release.substr(0, release.find('\n')), v.csd);
    // Linux is no platform of the rules: no product name is made up for it.
    char texto[100] = "Z";
    // The 'Z' at the start of the buffer must be replaced by a terminator; an untouched buffer
    // would fail the comparison.
    DescreverSistema(&v, texto, sizeof texto);
    EXPECT_STREQ("", texto);
}

}  // namespace
