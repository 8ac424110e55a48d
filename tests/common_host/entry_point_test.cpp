// Loading the library runs nothing of its own: the shared object has no
// initialisers or finalisers beyond the toolchain's, and registers no exit
// handlers.
#include <gtest/gtest.h>

#include "support/fixtures.h"

#include <stdlib.h>

#include <map>
#include <set>
#include <sstream>
#include <string>

namespace {

// Inspects the built shared object from outside, with readelf and nm, instead of loading it and
// watching for effects. Secao finds where a section lies, and FuncoesDaSecao uses that range to
// pick the relocations that fill it and turns their targets into function names. The test compares
// those names with the toolchain's own, then looks for imported functions that register exit
// handlers.
const std::string Biblioteca = std::string(VORMELIO_TEST_BINARY_DIR) + "/libVormelio.so";

// Address and size of one section.
bool Secao(const std::string &nome, unsigned long long &endereco, unsigned long long &tamanho) {
    std::string saida;
    if (ExecutarComando("readelf -W -S '" + Biblioteca + "'", &saida) != 0) return false;
    std::istringstream linhas(saida);
    std::string linha;
    while (std::getline(linhas, linha)) {
        // The blanks on both sides make the match exact. Skipping the name and both blanks leaves
        // the type, address, offset and size columns, in that order.
        size_t p = linha.find(" " + nome + " ");
        if (p == std::string::npos) continue;
        std::istringstream campos(linha.substr(p + nome.size() + 2));
        std::string tipo, end, desloc, tam;
        campos >> tipo >> end >> desloc >> tam;
        endereco = strtoull(end.c_str(), nullptr, 16);
        tamanho = strtoull(tam.c_str(), nullptr, 16);
        return true;
    }
    // An absent section is a valid answer, reported as size 0. False is kept for a readelf that
    // fails.
    endereco = tamanho = 0;
    return true;
}

// The functions that the entries of a section of pointers name.
std::set<std::string> FuncoesDaSecao(const std::string &nome) {
    unsigned long long inicio = 0, tamanho = 0;
    std::set<std::string> funcoes;
    // A failed lookup also gives an empty set. The callers expect one name, so this makes the test
    // fail rather than pass unnoticed.
    if (!Secao(nome, inicio, tamanho) || tamanho == 0) return funcoes;
    std::map<unsigned long long, std::string> simbolos;
    std::string saida;
    ExecutarComando("nm '" + Biblioteca + "'", &saida);
    std::istringstream linhasNm(saida);
    std::string linha;
    while (std::getline(linhasNm, linha)) {
        std::istringstream campos(linha);
        std::string end, tipo, simbolo;
        // Undefined symbols have no address column, so the third read fails and they are left out.
        if (campos >> end >> tipo >> simbolo) simbolos[strtoull(end.c_str(), nullptr, 16)] = simbolo;
    }
    saida.clear();
    ExecutarComando("readelf -W -r '" + Biblioteca + "'", &saida);
    std::istringstream linhasRel(saida);
    while (std::getline(linhasRel, linha)) {
        std::istringstream campos(linha);
        std::string deslocamento, info, tipo, valor;
        if (!(campos >> deslocamento >> info >> tipo)) continue;
        unsigned long long onde = strtoull(deslocamento.c_str(), nullptr, 16);
        // Heading lines also get this far, but their first word does not parse to an address
        // inside the section. In a relative relocation the last column is the target's address
        // within the library, which is what the symbol map is keyed by.
        if (onde < inicio || onde >= inicio + tamanho || tipo != "R_X86_64_RELATIVE") continue;
        campos >> valor;
        unsigned long long alvo = strtoull(valor.c_str(), nullptr, 16);
        // A target without a symbol is kept as "?" and its address, so an unknown initialiser
        // still breaks the comparison and can be traced.
        std::string funcao = simbolos.count(alvo) ? simbolos[alvo] : "?" + valor;
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
        // The sanitizer's own module constructors and destructors.
        if (funcao.rfind("_sub_I_00099_", 0) == 0 || funcao.rfind("_sub_D_00099_", 0) == 0) continue;
#endif
        funcoes.insert(funcao);
    }
    return funcoes;
}

TEST(PontoDeEntrada, CarregarNaoExecutaNadaDaBiblioteca) {
    if (ExecutarComando("command -v readelf >/dev/null && command -v nm >/dev/null") != 0)
        GTEST_SKIP() << "readelf and nm (binutils) are needed to read the shared object";
    if (!ArquivoExiste(Biblioteca)) GTEST_SKIP() << "the shared library is not built: " << Biblioteca;
    std::string maquina;
    ExecutarComando("uname -m", &maquina);
    if (maquina.rfind("x86_64", 0) != 0) GTEST_SKIP() << "relocations are read for x86_64 only";
    // Both sets must match exactly: an extra constructor or destructor in the library adds a name
    // and fails here.
    EXPECT_EQ(std::set<std::string>{"frame_dummy"}, FuncoesDaSecao(".init_array"));
    EXPECT_EQ(std::set<std::string>{"__do_global_dtors_aux"}, FuncoesDaSecao(".fini_array"));
    unsigned long long endereco = 0, tamanho = 0;
    // Constructors can also be listed in this older section, which the two array checks would not
    // see.
    ASSERT_TRUE(Secao(".ctors", endereco, tamanho));
    EXPECT_EQ(0u, tamanho);
    // Static objects with destructors, including function-local ones and
    // thread-local ones, would register exit handlers.
    std::string indefinidos;
    ExecutarComando("nm -D --undefined-only '" + Biblioteca + "'", &indefinidos);
    for (const char *simbolo : {" __cxa_atexit", " atexit", " __cxa_thread_atexit_impl", " on_exit"})
        EXPECT_EQ(std::string::npos, indefinidos.find(std::string(simbolo) + "\n")) << simbolo;
}

}  // namespace
