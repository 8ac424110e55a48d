// The trace lines of the scrambler (level 9) and of CrcCabecalho (level 3).
#include <gtest/gtest.h>

#include <Vormelio.h>

#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "common/options.h"
#include "common/scrambler.h"
#include "common/text.h"
#include "log/log_state.h"
#include "support/fixtures.h"

namespace {

// The log file: its name is fixed at the first open of the process, which an
// earlier test may have made under another name and folder.
std::string ArquivoDoLog() {
    std::string nome = std::string(ControleLog.nomeBase) + ".LOG";
    for (char &c : nome)
        if (c == '\\') c = '/';
    if (nome.size() > 1 && nome[1] == ':') nome.erase(0, 2);
    return nome;
}

// One log folder for the whole process: the first open fixes the folder.
void UsarPastaDoLog() {
    static PastaTemporaria pasta;
    setenv("DIRLOG", pasta.caminho.c_str(), 1);
}

// The lines of a log file as (level, text after the prefix), banners left out.
std::vector<std::pair<int, std::string>> LinhasDoLog(const std::string &bytes) {
    std::vector<std::pair<int, std::string>> linhas;
    size_t inicio = 0;
    for (size_t fim; (fim = bytes.find("\r\n", inicio)) != std::string::npos; inicio = fim + 2) {
        std::string linha = bytes.substr(inicio, fim - inicio);
        int campos[7], nivel, lido = 0;
        if (sscanf(linha.c_str(), "%2d/%2d %2d:%2d:%2d.%3d[%d.%d]:%n", &campos[0], &campos[1], &campos[2],
                   &campos[3], &campos[4], &campos[5], &campos[6], &nivel, &lido) == 8 && lido > 0)
            linhas.emplace_back(nivel, linha.substr((size_t)lido) + "\n");
    }
    return linhas;
}

std::string Hexa(const void *p) {
    char texto[16];
    snprintf(texto, sizeof texto, "%x", (unsigned)(uintptr_t)p);
    return texto;
}

}  // namespace

TEST(TraceLines, ScramblerAtLevel9AndCrcCabecalhoAtLevel3) {
    UsarPastaDoLog();
    char nome[] = "traco";
    struct Caso {
        int16_t nivel;
        bool scrambler;  // whether the level-9 lines reach the file
    };
    const Caso casos[] = {{9, true}, {3, false}};
    for (const Caso &c : casos) {
        ASSERT_EQ(LigarLog(nome, c.nivel), 0);
        unsigned char origem[4] = {1, 2, 3, 4}, destino[4] = {9, 9, 9, 9};
        Encripto(origem, destino, 0);
        Decripto(origem, destino, -2);
        EXPECT_EQ(destino[0], 9);
        char saida[9];
        CrcCabecalho((char *)"ZUV", origem, 4, saida);
        ASSERT_EQ(LigarLog(nome, 0), 0);  // switches the log off, closing the file
        std::string log = LerArquivoInteiro(ArquivoDoLog());
        EXPECT_EQ(log.find("  Encripto(") != std::string::npos, c.scrambler) << log;
        EXPECT_EQ(log.find(", 0)") != std::string::npos, c.scrambler) << log;
        EXPECT_EQ(log.find("  Decripto(") != std::string::npos, c.scrambler) << log;
        EXPECT_EQ(log.find(", -2)") != std::string::npos, c.scrambler) << log;
        EXPECT_NE(log.find("CrcCabecalho(ZUV, "), std::string::npos) << log;
        EXPECT_NE(log.find(", 4, "), std::string::npos) << log;
    }
    unsetenv("DIRLOG");
}

// Each helper's trace and error lines, with their levels, as the log holds
// them at level 9.
TEST(TraceLines, HelpersWriteTheirLinesAtTheirLevels) {
    UsarPastaDoLog();
    unsigned char area[4] = {1, 2, 3, 4}, destino[4];
    char saida[16], versao[] = "5.8.10", linha[] = "abc def";
    char *texto = nullptr, *cursor = linha;
    struct Caso {
        std::function<void()> chamada;
        std::vector<std::pair<int, std::string>> linhas;
    };
    const Caso casos[] = {
        {[&] { Encripto(area, destino, 4); },
         {{9, "  Encripto(" + Hexa(area) + ", " + Hexa(destino) + ", 4)\n"}}},
        {[&] { Decripto(area, area, -2); }, {{9, "  Decripto(" + Hexa(area) + ", " + Hexa(area) + ", -2)\n"}}},
        {[&] { CrcCabecalho((char *)"ZUV", area, 4, saida); },
         {{3, "CrcCabecalho(ZUV, " + Hexa(area) + ", 4, " + Hexa(saida) + ")\n"}}},
        {[&] { AlocarCopiar(&texto, "abc"); }, {{5, "    AlocarCopiar(0, abc)\n"}}},
        {[&] { TestarVersaoParametros(5, 8, 2, versao); },
         {{3, "  TestarVersaoParametros(5, 8, 2, 5.8.10)\n"}, {3, "    retorno TestarVersaoParametros: -1\n"}}},
        {[&] { vormelio::obter_campo(&cursor, saida, sizeof saida); },
         {{5, "    obter_campo(" + Hexa(linha + 4) + ", abc)\n"}}},
        {[&] { ObterNomeArquivo("a\\b", saida, 0); }, {{0, "E#C3000: Erro interno! 0\n"}}},
        {[&] { ObterNomeArquivo("abcdef", saida, 4); }, {{0, "E#C3001: Erro interno! 6 x 4\n"}}},
        {[&] { ObterNomeArquivo("x\\abcdef", saida, 4); }, {{0, "E#C3002: Erro interno! 6 x 4\n"}}},
        {[&] { ObterDiretorioArquivo("a\\b", saida, 0); }, {{0, "E#C3003: Erro interno! 0\n"}}},
        {[&] { ObterDiretorioArquivo("abcdef\\x", saida, 4); }, {{0, "E#C3004: Erro interno! 6 x 4\n"}}},
    };
    char nome[] = "helpers";
    for (const Caso &c : casos) {
        ASSERT_EQ(LigarLog(nome, 9), 0);
        c.chamada();
        ASSERT_EQ(LigarLog(nome, 0), 0);
        EXPECT_EQ(LinhasDoLog(LerArquivoInteiro(ArquivoDoLog())), c.linhas);
    }
    free(texto);
    unsetenv("DIRLOG");
}
