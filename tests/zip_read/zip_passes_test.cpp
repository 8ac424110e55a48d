// The archive passes on their own: the result codes they map onto, the
// leading-bytes warning and the test lines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "refused_password.h"
#include "support/fixtures.h"
#include "support/media_builder.h"
#include "zip/zip_read.h"

namespace {

// Collects all that goes through the print callback, messages and member bytes alike; Testar
// empties it before each pass.
std::string Saida;
// A borrowed pointer that DarSenha reads during the pass, so the string behind it must outlive the
// call.
const char *Senha = "certa";

int Imprimir(char *texto, unsigned long tamanho) {
    Saida.append(texto, tamanho);
    return (int)tamanho;
}
int DarSenha(char *resposta, int tamanho, const char *, const char *) {
    snprintf(resposta, (size_t)tamanho, "%s", Senha);
    return 0;
}

// One switch picks between two passes: ncflag 0 sets the test flags, while ncflag 1 clears them
// and sets fQuiet to 2 for member output. Without incluido the name count is 0, so the null entry
// in nomes is not counted as a name.
int Testar(const std::string &arquivo, int64_t inicio, int ncflag = 0, const char *incluido = nullptr) {
    USERFUNCTIONS f = {};
    f.print = Imprimir;
    f.password = DarSenha;
    DCL o = {};
    o.lpszZipFN = arquivo.c_str();
    o.InicioArquivo = inicio;
    o.ntflag = ncflag ? 0 : 1;
    o.nvflag = ncflag ? 0 : 1;
    o.ncflag = ncflag;
    o.fQuiet = ncflag ? 2 : 0;
    char *nomes[1] = {(char *)incluido};
    Saida.clear();
    return Wiz_SingleEntryUnzip(incluido ? 1 : 0, nomes, 0, nullptr, &o, &f);
}

}  // namespace

TEST(PassesZip, MapTheirOutcomesOntoTheResultCodes) {
    PastaTemporaria pasta;
    std::string zip = CriarZipTeste({{"a.txt", "conteudo a"}, {"dir/b.txt", "conteudo b"}}, "certa");
    std::string prefixo(1000, 'P');
    EscreverArquivoInteiro(pasta / "z.zip", zip);
    EscreverArquivoInteiro(pasta / "m.zuv", prefixo + zip);
    EscreverArquivoInteiro(pasta / "nada.zip", "isto nao e um arquivo zip");
    std::string corrompido = zip;
    // The first match is the name in the local header, so the changed byte lies beyond it in the
    // first member. Flipping one bit leaves the file's length and the directory at its end as they
    // were.
    corrompido[zip.find("a.txt") + 20] ^= 0x40;
    EscreverArquivoInteiro(pasta / "c.zip", corrompido);
    // The table below keeps this string's c_str(), so it has to stay alive and unmodified while
    // the cases run.
    std::string errada = SenhaRecusada(pasta / "z.zip");

    struct Caso {
        std::string arquivo;
        int64_t inicio;
        const char *senha;
        int codigo;
    } casos[] = {
        {pasta / "z.zip", 0, "certa", PK_OK},
        {pasta / "m.zuv", 1000, "certa", PK_WARN},   // bytes before the archive
        {pasta / "m.zuv", 999, "certa", PK_NOZIP},   // wrong start
        {pasta / "z.zip", 0, errada.c_str(), IZ_BADPWD},
        {pasta / "c.zip", 0, "certa", PK_ERR},
        {pasta / "nada.zip", 0, "certa", PK_NOZIP},
        {pasta / "ausente.zip", 0, "certa", PK_NOZIP},
    };
    for (const Caso &c : casos) {
        Senha = c.senha;
        EXPECT_EQ(c.codigo, Testar(c.arquivo, c.inicio)) << c.arquivo << " " << c.inicio << " " << c.senha;
    }
    // The global outlives this test but errada does not, so it goes back to a literal.
    Senha = "certa";

    // One test line per member, in archive order, holding its stored name.
    EXPECT_EQ(PK_WARN, Testar(pasta / "m.zuv", 1000));
    size_t a = Saida.find("    testing: a.txt "), b = Saida.find("    testing: dir/b.txt ");
    EXPECT_NE(std::string::npos, a);
    EXPECT_LT(a, b);
    // Position 0 means the warning is the very first output, ahead of the test lines.
    EXPECT_EQ(0u, Saida.find("warning ["));

    // A member by its base name through the output callback.
    EXPECT_EQ(PK_WARN, Testar(pasta / "m.zuv", 1000, 1, "b.txt"));
    // "conteudo b" is 10 characters long; comparing the tail alone puts no condition on what was
    // printed before it.
    EXPECT_EQ("conteudo b", Saida.substr(Saida.size() - 10));
    EXPECT_EQ(PK_FIND, Testar(pasta / "z.zip", 0, 1, "c.txt"));
}

// The cases pin these rules: the part after the last slash or backslash is kept, and an empty
// part, "." or ".." is refused. So is a letter followed by a colon, as in a drive prefix, even
// after a folder: "dir/c:a" leaves "c:a" and fails, while "ab:c" has its colon third and passes.
TEST(PassesZip, ExtractionNamesStayInsideTheFolder) {
    struct Caso {
        const char *nome;
        const char *saida;  // nullptr: refused
    } casos[] = {
        {"a.txt", "a.txt"},   {"x/y/a.txt", "a.txt"}, {"..\\..\\a.txt", "a.txt"},
        {"", nullptr},        {"x/", nullptr},        {".", nullptr},
        {"x\\..", nullptr},   {"../..", nullptr},     {"C:a.txt", nullptr},
        {"dir/c:a", nullptr}, {"a:", nullptr},      {"ab:c", "ab:c"},
    };
    for (const Caso &c : casos) {
        char saida[64];
        int r = NomeExtracaoSeguro(c.nome, saida, sizeof saida);
        if (c.saida) {
            EXPECT_EQ(0, r) << c.nome;
            EXPECT_STREQ(c.saida, saida) << c.nome;
        } else {
            EXPECT_EQ(-1, r) << c.nome;
        }
    }
}
