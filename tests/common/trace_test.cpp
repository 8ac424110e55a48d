// The trace lines of the scrambler (level 9) and of CrcCabecalho (level 3).
#include <gtest/gtest.h>

#include <Vormelio.h>

#include <stdlib.h>
#include <unistd.h>

#include <string>

#include "common/scrambler.h"
#include "log/controle_log.h"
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

}  // namespace

TEST(TraceLines, ScramblerAtLevel9AndCrcCabecalhoAtLevel3) {
    PastaTemporaria pasta;
    setenv("DIRLOG", pasta.caminho.c_str(), 1);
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
