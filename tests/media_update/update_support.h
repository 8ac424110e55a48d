// Media to update and calls of the update with named arguments.
#ifndef VORMELIO_TEST_UPDATE_SUPPORT_H
#define VORMELIO_TEST_UPDATE_SUPPORT_H

#include <Vormelio.h>

#include <string>
#include <vector>

#include "support/fixtures.h"
#include "support/media_builder.h"

// One call of AtualizarMidiaZuvEx; a null member passes a null argument.
struct Atualizacao {
    std::string lista;
    std::string midia;
    const char *comprovante = nullptr;
    const char *classe = "CL_PADRAO";
    const char *tipo = "NFE";
    const char *descricao = "descricao nova";
    const char *chave = "CHAVE-123";
    const char *opcoes = "1";
    const char *versao[3] = {"04", "05", "06"};
    const char *uf = "RJ";
    const char *info = nullptr;
    const char *senha = "segredo";
    std::string msg;

    int Executar();
    // The same call through a given entry point (a library loaded elsewhere).
    int Executar(decltype(&AtualizarMidiaZuvEx) funcao);
};

// A media of the builder's standard form holding the members, named by a
// list "a.txt,xml;b.txt,xml..." of their names, written to caminho.
MidiaTeste MidiaComMembros(const std::vector<MembroTeste> &membros, const std::string &senha = "segredo");
void GravarMidia(const std::string &caminho, const MidiaTeste &m);

// A member read back through InfoMidiaZUV_ObterArquivo; msg gets the
// reader's message on failure.
std::string LerMembroMidia(const std::string &midia, const std::string &nome, const char *senha,
                           std::string *msg = nullptr);

// The plain (unscrambled) header, the unscrambled parameter area, the
// unscrambled receipt and the archive part of a media file.
struct PartesLidas {
    std::string cabecalho, parametros, comprovante, arquivo;
};
PartesLidas LerPartes(const std::string &midia);

// Bytes that do not compress.
std::string BytesAleatorios(size_t tamanho, unsigned semente);

#endif
