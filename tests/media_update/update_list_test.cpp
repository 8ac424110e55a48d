// The update's input list: three parameters per entry, the number running
// to the next ';', and the options, description and UF rules.
#include <gtest/gtest.h>

#include <string.h>

#include "media/update.h"
#include "media/update_resources.h"
#include "support/fixtures.h"

namespace {

struct Lida {
    int resultado;
    std::string msg;
    std::vector<std::string> entradas;   // "path|extension|number|size"
};

// Fills the other arguments with valid values, so that the list decides the outcome. The parsed
// entries land in the global EntradasAtualizacao, which every call shares, so they are copied into
// strings before returning.
Lida LerLista(const std::string &lista, const char *classe = "CL_PADRAO") {
    ContextoAtualizacao c;
    memset(&c, 0, sizeof c);
    char msg[500] = "";
    c.ListaArquivos = const_cast<char *>(lista.c_str());
    c.NomeArquivo = const_cast<char *>("midia.zuv");
    c.TipoClasse = const_cast<char *>(classe);
    c.TipoDocumento = const_cast<char *>("NFE");
    c.DescricaoDocumento = const_cast<char *>("d");
    c.ChaveSeguranca = const_cast<char *>("K");
    c.OpcoesFuncionamento = const_cast<char *>("1");
    c.UFDestino = const_cast<char *>("SP");
    c.msg = msg;
    c.tamMsg = sizeof msg;
    Lida l;
    l.resultado = LerArgumentosAtualizacao(&c);
    l.msg = msg;
    for (int i = 0; i < c.QuantidadeEntradas; i++) {
        const DadosArquivo &a = EntradasAtualizacao[i].Arquivo;
        l.entradas.push_back(std::string(a.Caminho) + "|" + a.ExtensaoDestino + "|" + std::to_string(a.Numero) +
                             "|" + std::to_string(a.Tamanho));
    }
    return l;
}

}  // namespace

TEST(ListaAtualizacao, EntriesOfPathExtensionAndNumber) {
    PastaTemporaria pasta;
    std::string a = pasta / "a.txt", b = pasta / "b.txt";
    EscreverArquivoInteiro(a, "12345");
    EscreverArquivoInteiro(b, "12");
    // A non-empty msg marks a list that must be refused. In the third list the first entry has no
    // number: its extension runs past the ';' to the next comma, takes in the path of b and is cut
    // to 30 characters, and the remaining "txt,1" reads as number 0. One entry of 5 bytes results,
    // not two.
    struct Caso {
        std::string lista;
        std::vector<std::string> entradas;
        std::string msg;
    } casos[] = {
        {a + ",txt", {a + "|txt|0|5"}, ""},
        {a + ",txt,7,cert,digest;" + b + ",txt,1", {a + "|txt|7|5", b + "|txt|1|2"}, ""},
        // The extension runs to the next ',', the number to the end.
        {a + ",txt;" + b + ",txt,1", {a + "|" + ("txt;" + b).substr(0, 30) + "|0|5"}, ""},
        // Runs of delimiters are skipped; the number stops at its first non-digit.
        {a + ",,,xml,,3", {a + "|xml|0|5"}, ""},
        {a + ",txt,-4x", {a + "|txt|-4|5"}, ""},
        {a, {}, "Faltou informar a extensão no destino para o arquivo " + a + "!"},
        {pasta / "c.txt,txt;" + a, {}, "Não existe o arquivo " + pasta / "c.txt" + " !"},
    };
    for (const Caso &k : casos) {
        Lida l = LerLista(k.lista);
        EXPECT_EQ(k.msg.empty() ? 0 : 1, l.resultado) << k.lista;
        EXPECT_EQ(k.msg, l.msg) << k.lista;
        // A refused list is judged by its message alone, not by entries read before the error.
        if (k.msg.empty()) {
            EXPECT_EQ(k.entradas, l.entradas) << k.lista;
        }
    }
    EXPECT_EQ(nullptr, RecursosAtualizacao.Trabalho);
}

TEST(ListaAtualizacao, HundredEntriesAtMost) {
    PastaTemporaria pasta;
    std::string a = pasta / "a.txt";
    EscreverArquivoInteiro(a, "x");
    std::string lista;
    // Numbers 0 to 99, each entry closed by ';', and the trailing one must not count as entry 101.
    for (int i = 0; i < 100; i++) lista += a + ",txt," + std::to_string(i) + ";";
    Lida l = LerLista(lista);
    EXPECT_EQ(0, l.resultado) << l.msg;
    EXPECT_EQ(100u, l.entradas.size());
    EXPECT_EQ(a + "|txt|99|1", l.entradas.back());

    // This file does not exist, yet the limit is what gets reported: the count is checked before
    // the file.
    l = LerLista(lista + pasta / "falta.txt,txt");
    EXPECT_EQ(1, l.resultado);
    EXPECT_EQ("Excesso de arquivos de entrada! O limite é 100.", l.msg);
}

TEST(ListaAtualizacao, PathsKeepTheirFirst300Characters) {
    PastaTemporaria pasta;
    std::string folder = pasta.caminho + "/" + std::string(200, 'd');
    ExecutarComando("mkdir " + folder);
    // The path is split over two components because one file name may hold only 255 bytes on
    // common Linux file systems. With a temporary folder of 20 characters, folder has 221 and the
    // name gets 78, which makes 300 with the slash.
    std::string longo = folder + "/" + std::string(300 - folder.size() - 1, 'p');
    ASSERT_EQ(300u, longo.size());
    EscreverArquivoInteiro(longo, "x");
    // The cut drops "zz" and so leaves the path of the file that exists; the 40 'e' shrink to 30.
    Lida l = LerLista(longo + "zz," + std::string(40, 'e'));
    EXPECT_EQ(0, l.resultado) << l.msg;
    EXPECT_EQ(longo + "|" + std::string(30, 'e') + "|0|1", l.entradas.at(0));
}
