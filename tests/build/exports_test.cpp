// The shared library shows the host its exports and nothing else of its own.
#include "support/fixtures.h"

#include <gtest/gtest.h>

#include <ctype.h>
#include <cxxabi.h>
#include <stdlib.h>

#include <set>
#include <sstream>
#include <string>

namespace {

// The exported names as the public header declares them: in each
// declaration whose line starts with VORMELIO_API, the name before the first '('.
// With emC, only those declared after the header's 'extern "C" {'.
std::set<std::string> NomesDoCabecalho(bool emC = false) {
    std::string cabecalho = LerArquivoInteiro(VORMELIO_SOURCE_DIR "/include/Vormelio.h");
    std::set<std::string> nomes;
    const std::string marca = "VORMELIO_API ";
    size_t inicioC = emC ? cabecalho.find("extern \"C\" {") : 0;
    if (inicioC == std::string::npos) return nomes;
    for (size_t p = cabecalho.find(marca, inicioC); p != std::string::npos; p = cabecalho.find(marca, p + 1)) {
        if (p > 0 && cabecalho[p - 1] != '\n') continue;
        size_t parentese = cabecalho.find('(', p);
        if (parentese == std::string::npos) break;
        size_t fim = parentese;
        while (fim > p && cabecalho[fim - 1] == ' ') fim--;
        size_t inicio = fim;
        while (inicio > p && (isalnum((unsigned char)cabecalho[inicio - 1]) || cabecalho[inicio - 1] == '_'))
            inicio--;
        if (inicio < fim) nomes.insert(cabecalho.substr(inicio, fim - inicio));
    }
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
    // The media exports are C++ functions; helper, record-file, certificate
    // and log exports have C linkage, so a host finds them by their plain names.
    const std::set<std::string> emC = NomesDoCabecalho(true);
    ASSERT_EQ(emC.size(), 22u);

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
        EXPECT_EQ(simbolo == nome, emC.count(nome) == 1) << "linkage of " << simbolo;
        if (tipo == "T") vistas.insert(nome);
    }
    // Exports still being built are missing from the library: it does not link before they are.
    EXPECT_EQ(vistas, exportadas);
}

}  // namespace
