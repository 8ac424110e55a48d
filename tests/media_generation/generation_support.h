// Calls of VormelioEx with named arguments, and what a generated media holds.
#ifndef VORMELIO_TEST_GENERATION_SUPPORT_H
#define VORMELIO_TEST_GENERATION_SUPPORT_H

#include <string>
#include <vector>

#include "support/fixtures.h"

// The arguments of one generation; null pointers stay null.
struct Geracao {
    const char *lista = nullptr;
    std::string saida;
    const char *comprovante = nullptr;
    const char *classe = "CL_PADRAO";
    const char *tipo = "NFE";
    const char *descricao = "Notas";
    const char *chave = "chave-seguranca";
    const char *opcoes = "1";
    const char *maior = "01";
    const char *menor = "02";
    const char *revisao = "03";
    const char *uf = "SP";
    const char *info = nullptr;
    const char *senha = "segredo";
    std::string msg;
    int Executar();
};

// The parts of a media file, unscrambled.
struct MidiaLida {
    std::string cabecalho;     // 895 bytes, plain
    std::string parametros;    // plain
    std::string comprovante;   // plain
    std::string arquivoZip;    // the archive part as stored
    bool Ler(const std::string &arquivo);
};

// The path in the form the library reports it ('/' as '\').
std::string FormaWindows(std::string caminho);
// Names in a folder, sorted.
std::vector<std::string> ConteudoPasta(const std::string &pasta);
// Bytes that do not compress.
std::string BytesAleatorios(size_t n, unsigned semente);
std::string Unzip(const std::string &argumentos, int *status = nullptr);

#endif
