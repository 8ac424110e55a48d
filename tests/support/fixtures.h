// Small helpers shared by the test programs.
#ifndef VORMELIO_TEST_FIXTURES_H
#define VORMELIO_TEST_FIXTURES_H

#include <string>
#include <vector>

// A fresh folder under the system's temporary folder, removed with all it holds.
struct PastaTemporaria {
    std::string caminho;
    PastaTemporaria();
    ~PastaTemporaria();
    std::string operator/(const std::string &nome) const { return caminho + "/" + nome; }
};

std::string LerArquivoInteiro(const std::string &caminho);
void EscreverArquivoInteiro(const std::string &caminho, const std::string &bytes);
bool ArquivoExiste(const std::string &caminho);

// Runs a shell command; its exit status, and its output in saida when given.
int ExecutarComando(const std::string &comando, std::string *saida = nullptr);

// The 32 lower-case hexadecimal characters of the MD5 of a string.
std::string Md5Hex(const std::string &bytes);

#endif
