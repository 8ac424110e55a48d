// The library's version: read from the version information in the module's
// file, through every step that can fail, and the parsing of the product
// version text.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <stdint.h>
#include <string.h>

#include <string>

#include "Vormelio.h"
#include "media/version.h"
#include "support/fixtures.h"

namespace {

const std::string Biblioteca = std::string(VORMELIO_TEST_BINARY_DIR) + "/libVormelio.so";

TEST(VersaoVormelio, ProdutoDaConstrucao) {
    char saida[9] = "xxxxxxxx";
    char msg[300] = "x";
    EXPECT_EQ(0, VersaoVormelio(saida, msg, sizeof msg));
    EXPECT_STREQ(saida, "5.8.2");
    EXPECT_STREQ(msg, "");
}

// Through the shared library the host loads: its own file is found by the
// module name and read.
TEST(VersaoVormelio, PelaBibliotecaCompartilhada) {
    if (!ArquivoExiste(Biblioteca)) GTEST_SKIP() << "libVormelio.so not built";
    void *h = dlopen(Biblioteca.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(h, nullptr) << dlerror();
    auto versao = (VormelioLong(*)(char *, char *, int))dlsym(h, "_Z14VersaoVormelioPcS_i");
    ASSERT_NE(versao, nullptr);
    char saida[9] = "";
    char msg[300] = "";
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(0, versao(saida, msg, sizeof msg));
        EXPECT_STREQ(saida, "5.8.2");
    }
    dlclose(h);
}

TEST(VersaoVormelio, PartesDoTexto) {
    struct {
        const char *versao;
        const char *p1, *p2, *p3;
    } casos[] = {
        {"5.8.2.2", "5", "8", "2"},  {"5, 8, 0, 13", "5", "8", "13"}, {"5.8.2", "5", "8", ""},
        {"123.05.9.-4", "12", "5", "-4"}, {"x..7.", "0", "0", "0"},   {"1,2,3,4,5", "1", "2", "4"},
        {"", "0", "", ""},
    };
    for (const auto &k : casos) {
        char p1[5] = "?", p2[5] = "?", p3[5] = "?";
        PartesVersaoProduto(k.versao, p1, p2, p3);
        EXPECT_STREQ(p1, k.p1) << k.versao;
        EXPECT_STREQ(p2, k.p2) << k.versao;
        EXPECT_STREQ(p3, k.p3) << k.versao;
    }
}

// Version information in the module's own layout.
std::string Valor(const std::string &chave, const std::string &valor) {
    std::string v;
    uint16_t tamChave = (uint16_t)(chave.size() + 1), tamValor = (uint16_t)valor.size();
    v.append((const char *)&tamChave, 2).append((const char *)&tamValor, 2);
    v += chave;
    v += '\0';
    return v + valor;
}

std::string Bloco(const std::string &valores, const char *marca = "VRSN") {
    uint32_t usado = (uint32_t)(8 + valores.size());
    std::string b = std::string(marca, 4) + std::string((const char *)&usado, 4) + valores;
    b.resize(256, '\0');
    return b;
}

std::string Traducao(uint16_t lingua, uint16_t pagina) {
    return std::string((const char *)&lingua, 2) + std::string((const char *)&pagina, 2);
}

std::string TextoVersao(const std::string &t) { return t + std::string(1, '\0'); }

// A copy of the library whose version information is replaced, loaded under
// its own name. The caller closes the handle.
void *ModuloFalso(const PastaTemporaria &pasta, const std::string &nome, const std::string &bloco,
                  std::string *arquivo = nullptr) {
    std::string caminho = pasta / ("lib" + nome + ".so");
    std::string secao = pasta / (nome + ".bin");
    EscreverArquivoInteiro(secao, bloco);
    if (ExecutarComando("cp '" + Biblioteca + "' '" + caminho + "' && objcopy --update-section "
                        ".vormelio_versao='" + secao + "' '" + caminho + "' 2>&1") != 0)
        return nullptr;
    if (arquivo) *arquivo = caminho;
    return dlopen(caminho.c_str(), RTLD_NOW | RTLD_LOCAL);
}

TEST(ObterVersaoModulo, PassosEFalhas) {
    if (!ArquivoExiste(Biblioteca)) GTEST_SKIP() << "libVormelio.so not built";
    if (ExecutarComando("objcopy --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "objcopy not found";
    PastaTemporaria pasta;
    const std::string pt = "\\StringFileInfo\\041604e4\\ProductVersion";
    const std::string en = "\\StringFileInfo\\040904b0\\ProductVersion";
    const std::string tr = "\\VarFileInfo\\Translation";
    struct {
        const char *nome;
        std::string bloco;
        const char *mensagem;   // start of the message; null: parts expected
        const char *partes;
    } casos[] = {
        {"FalsoA", Bloco(Valor(tr, Traducao(0x0409, 0x04b0)) + Valor(en, TextoVersao("5, 8, 0, 13"))),
         nullptr, "5.8.13"},
        {"FalsoB", Bloco(Valor(tr, Traducao(0x0416, 0x04e4)) + Valor(pt, TextoVersao("5.8.2"))),
         nullptr, "5.8."},
        // The first translation decides which text is read.
        {"FalsoC", Bloco(Valor(tr, Traducao(0x0409, 0x04b0)) + Valor(pt, TextoVersao("5.8.2.2"))),
         "N\xe3o conseguiu obter a vers\xe3o da DLL FalsoC !\n", nullptr},
        {"FalsoD", Bloco(Valor(pt, TextoVersao("5.8.2.2"))),
         "N\xe3o conseguiu obter a lista de linguas\xb4" "da DLL FalsoD !\n", nullptr},
        {"FalsoE", Bloco(Valor(tr, "\x16\x04") + Valor(pt, TextoVersao("5.8.2.2"))),
         "N\xe3o conseguiu obter a lista de linguas\xb4" "da DLL FalsoE !\n", nullptr},
        {"FalsoF", Bloco(Valor(tr, Traducao(0x0416, 0x04e4)) + Valor(pt, TextoVersao("5.8.2.2")), "XXXX"),
         "N\xe3o conseguiu obter a lista de linguas\xb4" "da DLL FalsoF !\n", nullptr},
    };
    for (const auto &k : casos) {
        SCOPED_TRACE(k.nome);
        void *h = ModuloFalso(pasta, k.nome, k.bloco);
        ASSERT_NE(h, nullptr) << dlerror();
        char p1[5], p2[5], p3[5], msg[400] = "";
        int r = ObterVersaoModulo(k.nome, p1, p2, p3, msg, sizeof msg);
        if (k.mensagem) {
            EXPECT_EQ(r, -1);
            EXPECT_EQ(std::string(msg).substr(0, strlen(k.mensagem)), k.mensagem) << msg;
            EXPECT_GT(strlen(msg), strlen(k.mensagem));  // the system's text follows
            EXPECT_STREQ(p1, "");
        } else {
            EXPECT_EQ(r, 0) << msg;
            EXPECT_EQ(std::string(p1) + "." + p2 + "." + p3, k.partes);
        }
        // The call leaves the module as loaded as it found it: one close
        // unloads it.
        std::string caminho = pasta / ("lib" + std::string(k.nome) + ".so");
        dlclose(h);
        EXPECT_EQ(dlopen(caminho.c_str(), RTLD_LAZY | RTLD_NOLOAD), nullptr);
    }

    char p1[5], p2[5], p3[5], msg[400];
    EXPECT_EQ(-1, ObterVersaoModulo("NaoCarregado", p1, p2, p3, msg, sizeof msg));
    EXPECT_EQ(std::string(msg).rfind("N\xe3o achou a DLL NaoCarregado !\n", 0), 0u) << msg;
    // A loaded module whose file has no version information.
    EXPECT_EQ(-1, ObterVersaoModulo("c", p1, p2, p3, msg, sizeof msg));
    EXPECT_EQ(std::string(msg).rfind("N\xe3o conseguiu obter a vers\xe3o da DLL c !\n", 0), 0u) << msg;
    // A module whose file name is longer than the 1,000 characters taken.
    std::string funda = pasta.caminho;
    for (int i = 0; i < 9; i++) funda += "/" + std::string(120, 'd');
    ASSERT_EQ(0, ExecutarComando("mkdir -p '" + funda + "' && cp '" + Biblioteca + "' '" + funda +
                                 "/libFalsoLongo.so'"));
    void *h = dlopen((funda + "/libFalsoLongo.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(h, nullptr) << dlerror();
    EXPECT_EQ(-1, ObterVersaoModulo("FalsoLongo", p1, p2, p3, msg, sizeof msg));
    EXPECT_EQ(std::string(msg).rfind("N\xe3o achou o nome completo da DLL FalsoLongo !\n", 0), 0u)
        << msg;
    dlclose(h);
    // The message is cut to the caller's buffer.
    char curta[10];
    EXPECT_EQ(-1, ObterVersaoModulo("NaoCarregado", p1, p2, p3, curta, sizeof curta));
    EXPECT_STREQ(curta, "N\xe3o achou");
}

}  // namespace
