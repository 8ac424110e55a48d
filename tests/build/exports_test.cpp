// The shared library shows the host its exports and nothing else of its own.
#include "support/fixtures.h"

#include <gtest/gtest.h>

#include <cxxabi.h>
#include <stdlib.h>

#include <regex>
#include <set>
#include <sstream>
#include <string>

namespace {

// The exported names as the public header declares them.
std::set<std::string> NomesDoCabecalho() {
    std::string cabecalho = LerArquivoInteiro(VORMELIO_SOURCE_DIR "/include/Vormelio.h");
    std::set<std::string> nomes;
    std::regex declaracao(R"(VORMELIO_API\s+[A-Za-z_][\w\s\*]*?\b([A-Za-z_]\w*)\s*\()");
    for (std::sregex_iterator i(cabecalho.begin(), cabecalho.end(), declaracao), fim; i != fim; ++i)
        nomes.insert((*i)[1]);
    return nomes;
}

// A symbol's name without its parameters, return type and scope.
std::string NomeBase(const std::string &simbolo) {
    std::string nome = simbolo;
    int estado = 0;
    if (char *claro = abi::__cxa_demangle(simbolo.c_str(), nullptr, nullptr, &estado)) {
        nome = claro;
        free(claro);
    }
    size_t parentese = nome.find('(');
    if (parentese != std::string::npos) nome.resize(parentese);
    size_t escopo = nome.rfind("::");
    if (escopo != std::string::npos) nome = nome.substr(escopo + 2);
    size_t espaco = nome.rfind(' ');
    if (espaco != std::string::npos) nome = nome.substr(espaco + 1);
    return nome;
}

TEST(Exportacoes, OnlyTheHeadersFunctionsAreVisible) {
    std::set<std::string> exportadas = NomesDoCabecalho();
    ASSERT_EQ(exportadas.size(), 32u);

    std::string biblioteca = VORMELIO_TEST_BINARY_DIR "/libVormelio.so";
    if (!ArquivoExiste(biblioteca)) GTEST_SKIP() << biblioteca << " is not built";
    std::string saida;
    ASSERT_EQ(ExecutarComando("nm -D --defined-only '" + biblioteca + "'", &saida), 0);

    // Symbols the linker defines in every shared object.
    const std::set<std::string> doLigador = {"_init", "_fini", "_edata", "_end", "__bss_start"};
    std::set<std::string> vistas;
    std::istringstream linhas(saida);
    std::string endereco, tipo, simbolo;
    while (linhas >> endereco >> tipo >> simbolo) {
        if (doLigador.count(simbolo)) continue;
        std::string nome = NomeBase(simbolo);
        EXPECT_TRUE(exportadas.count(nome)) << "visible but not an export: " << tipo << " " << simbolo;
        if (tipo == "T") vistas.insert(nome);
    }
    // Exports still being built are missing from the library: it does not link before they are.
    EXPECT_EQ(vistas, exportadas);
}

}  // namespace
