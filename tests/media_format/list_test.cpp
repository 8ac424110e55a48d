// The input-list text under the writers' and the reader's rules, and the
// parameter record and its lines.
#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include "media/format.h"

namespace {

// The count has two users: its address goes to PercorrerListaArquivos, which checks the limit
// against it, while Guardar raises it. The object must therefore be passed twice, as the count and
// as the handler's data.
struct Coleta {
    std::vector<std::string> entradas;  // parameters joined by '|'
    int32_t contagem = 0;
    int porEntrada = 1;                 // what each entry adds to the count
};

// Joins the parameters of one entry and returns 0 so that the walk goes on. An empty last
// parameter stays visible as a trailing bar: "a.txt," closed by ';' is stored as "a.txt|".
int Guardar(const EntradaLista *e, void *dados) {
    Coleta *c = (Coleta *)dados;
    std::string t;
    for (int i = 0; i < e->Quantidade; i++) t += (i ? "|" : "") + std::string(e->Parametros[i]);
    c->entradas.push_back(t);
    c->contagem += c->porEntrada;
    return 0;
}

// The brackets tell an entry of spaces from no entry at all, which gives an empty text.
std::string Juntar(const std::vector<std::string> &v) {
    std::string t;
    for (const auto &s : v) t += "[" + s + "]";
    return t;
}

struct CasoLista {
    const char *lista;
    RegrasLista regras;
    int resultado;
    const char *entradas;
};

// An entry whose last character is a comma at the end of the text is dropped, but the same entry
// closed by ';' is kept with an empty last parameter. Entries with an empty path are skipped.
// After the fifth parameter further commas are tolerated, and the first other character is
// refused.
TEST(ListaArquivos, Regras) {
    const CasoLista casos[] = {
        {"a.txt,xml", RegrasEscritor, 0, "[a.txt|xml]"},
        {"a.txt", RegrasEscritor, 0, "[a.txt]"},
        {"a.txt,;", RegrasEscritor, 0, "[a.txt|]"},
        {"a.txt,", RegrasEscritor, 0, ""},
        {"a.txt,xml,", RegrasEscritor, 0, ""},
        {"a.txt,xml,;b.txt,xml", RegrasEscritor, 0, "[a.txt|xml|][b.txt|xml]"},
        {";", RegrasEscritor, 0, ""},
        {"   ", RegrasEscritor, 0, "[   ]"},
        {",xml;b,x", RegrasEscritor, 0, "[b|x]"},
        {"a,b,3,id,md5", RegrasEscritor, 0, "[a|b|3|id|md5]"},
        {"a,b,3,id,md5,,,;c,d", RegrasEscritor, 0, "[a|b|3|id|md5][c|d]"},
        {"a,b,3,id,md5,x", RegrasEscritor, FalhaListaExcessoParametros, ""},
        {"a,b,3,id,md5,,x", RegrasEscritor, FalhaListaExcessoParametros, ""},
        {"a.txt,xml;;b.txt,xml", RegrasEscritor, 0, "[a.txt|xml][b.txt|xml]"},
        // The reader: ';' before an entry's first ',' belongs to the path,
        // except where it ends an empty entry, which the writers skip too.
        {"a.txt,xml;;b.txt,xml", RegrasLeitor, 0, "[a.txt|xml][b.txt|xml]"},
        {";a.txt,xml", RegrasLeitor, 0, "[a.txt|xml]"},
        {";;a.txt,xml;;;b.txt,xml;", RegrasLeitor, 0, "[a.txt|xml][b.txt|xml]"},
        {";;a.txt,xml;;;b.txt,xml;", RegrasEscritor, 0, "[a.txt|xml][b.txt|xml]"},
        {"a.txt,xml,0;b.txt,xml,1", RegrasLeitor, 0, "[a.txt|xml|0][b.txt|xml|1]"},
        {"x;y,e;z,f", RegrasLeitor, 0, "[x;y|e][z|f]"},
        {"a.txt,xml,", RegrasLeitor, 0, ""},
    };
    for (const CasoLista &k : casos) {
        SCOPED_TRACE(k.lista);
        // A new collector for each case, so the count starts from 0 and no earlier entries remain.
        Coleta c;
        char msg[200] = "";
        int r = PercorrerListaArquivos(k.lista, k.regras, &c.contagem, Guardar, &c, msg,
                                       sizeof msg);
        EXPECT_EQ(r, k.resultado);
        if (r == 0) {
            EXPECT_EQ(Juntar(c.entradas), k.entradas);
        }
        if (r == FalhaListaExcessoParametros) {
            EXPECT_STREQ(msg, "Excedeu o limite de 5 parametros por arquivo de entrada!.");
        }
    }
}

TEST(ListaArquivos, ParametroGuardaSeus299Caracteres) {
    // Lengths 300 and 400 must give the same entry as 299: the excess is dropped, and the
    // parameter after the comma is still read.
    for (size_t n : {299u, 300u, 400u}) {
        std::string lista = std::string(n, 'p') + ",xml";
        Coleta c;
        char msg[10];
        ASSERT_EQ(0, PercorrerListaArquivos(lista.c_str(), RegrasEscritor, &c.contagem, Guardar,
                                            &c, msg, sizeof msg));
        EXPECT_EQ(c.entradas.at(0), std::string(299, 'p') + "|xml") << n;
    }
}

// The count the handler keeps: the 101st entry's first character is refused;
// a reader counting two per signed entry stops at 50 of them.
TEST(ListaArquivos, LimiteDeCem) {
    // The limit applies to the count, not to the number of entries: 50 entries of two reach
    // exactly 100 and pass, and the 51st is refused because the count is already full.
    struct {
        int entradas;
        int porEntrada;
        int resultado;
    } casos[] = {{100, 1, 0}, {101, 1, FalhaListaExcessoArquivos}, {50, 2, 0},
                 {51, 2, FalhaListaExcessoArquivos}};
    for (const auto &k : casos) {
        std::string lista;
        for (int i = 0; i < k.entradas; i++) lista += "f" + std::to_string(i) + ",x;";
        Coleta c;
        c.porEntrada = k.porEntrada;
        char msg[200] = "";
        EXPECT_EQ(PercorrerListaArquivos(lista.c_str(), RegrasEscritor, &c.contagem, Guardar, &c,
                                         msg, sizeof msg),
                  k.resultado);
        if (k.resultado) {
            // The accented letter is the single byte 0xE9, not a UTF-8 pair. The space after it
            // also ends the hexadecimal escape.
            EXPECT_STREQ(msg, "Excesso de arquivos de entrada! O limite \xe9 100.");
        }
    }
    // Separators alone after the hundredth entry are no characters of a new one.
    std::string lista;
    for (int i = 0; i < 100; i++) lista += "f,x;";
    lista += ";;,";
    Coleta c;
    EXPECT_EQ(0, PercorrerListaArquivos(lista.c_str(), RegrasEscritor, &c.contagem, Guardar, &c,
                                        nullptr, 0));
}

TEST(ListaArquivos, HandlerInterrompe) {
    Coleta c;
    // A nonzero return from the handler comes back unchanged as the result of the walk.
    auto parar = [](const EntradaLista *, void *) { return 7; };
    EXPECT_EQ(7, PercorrerListaArquivos("a,b;c,d", RegrasEscritor, &c.contagem, parar, &c,
                                        nullptr, 0));
}

// Both slashes separate, and a path ending in one has an empty name. A colon counts only after a
// leading drive letter, so "c:report.xml" loses its prefix while "1:a.xml" and "x:y.xml" below a
// folder stay whole. A ';' is part of the name.
TEST(ListaArquivos, NomeBaseDoLeitor) {
    struct {
        const char *caminho;
        const char *nome;
    } casos[] = {{"c:\\dir\\a.txt", "a.txt"}, {"c:/dir/sub/a.txt", "a.txt"}, {"a.txt", "a.txt"},
                 {"dir\\x:y\\b", "b"},        {";b.txt", ";b.txt"},           {"d/", ""},
                 // ':' separates only a drive prefix, as the writer names members.
                 {"report T10:30.xml", "report T10:30.xml"}, {"c:report.xml", "report.xml"},
                 {"c:\\dir\\x:y.xml", "x:y.xml"},         {"1:a.xml", "1:a.xml"}};
    for (const auto &k : casos) {
        char saida[300];
        EXPECT_STREQ(NomeBaseLeitor(k.caminho, saida, sizeof saida), k.nome) << k.caminho;
    }
}

TEST(AreaParametros, RegistroELinhas) {
    // Null and empty values both become an empty line, so a record has 14 lines whatever is
    // missing.
    const char *valores[LinhasRegistroParametros] = {
        "a.txt,xml", "c:\\saida.zuv", "", "CL_PADRAO", "NFE", nullptr, "chave",
        "10", "1", "", "", "SP", "", "senha"};
    int64_t tamanho = TamanhoRegistroParametros(valores);
    // The texts add up to 48 bytes and the 14 line ends to 28, which makes 76. No terminator is
    // counted.
    ASSERT_EQ(tamanho, 9 + 12 + 9 + 3 + 5 + 2 + 1 + 2 + 5 + 28);
    std::string registro((size_t)tamanho, '\0');
    FormatarRegistroParametros(valores, &registro[0]);
    EXPECT_EQ(registro,
              "a.txt,xml\r\nc:\\saida.zuv\r\n\r\nCL_PADRAO\r\nNFE\r\n\r\nchave\r\n10\r\n1\r\n"
              "\r\n\r\nSP\r\n\r\nsenha\r\n");
    // Two records read back line by line: lines 0 and 14 are the lists.
    std::string area = registro + registro;
    int32_t posicao = 0;
    const char *inicio;
    int32_t comprimento;
    std::vector<std::string> linhas;
    int r;
    // The position carries over from call to call. Each line comes back as a start and a length,
    // with 1 for a line, 0 at the end of the area and -1 for text without a carriage return.
    while ((r = ProximaLinhaParametros(area.data(), (int32_t)area.size(), &posicao, &inicio,
                                       &comprimento)) == 1)
        linhas.emplace_back(inicio, (size_t)comprimento);
    EXPECT_EQ(r, 0);
    ASSERT_EQ(linhas.size(), 28u);
    EXPECT_EQ(linhas[0], "a.txt,xml");
    EXPECT_EQ(linhas[14], "a.txt,xml");
    EXPECT_EQ(linhas[13], "senha");

    // Each row lists the results of successive calls on one area. A final carriage return without
    // its line feed still ends a line, so "a\r" gives 1 and then 0, while the unfinished "b" gives
    // -1.
    struct {
        std::string area;
        std::vector<int> resultados;
    } casos[] = {{"a\r\nb", {1, -1}}, {"a\r", {1, 0}}, {"", {0}}, {"\r\n\r\n", {1, 1, 0}},
                 {"semcr", {-1}}};
    for (const auto &k : casos) {
        // Every area is read from its beginning; the position left by the previous one would be
        // wrong here.
        posicao = 0;
        for (int esperado : k.resultados)
            EXPECT_EQ(ProximaLinhaParametros(k.area.data(), (int32_t)k.area.size(), &posicao,
                                             &inicio, &comprimento),
                      esperado)
                << k.area;
    }
}

}  // namespace
