// The library's version information, kept in a section of its own file:
// the translation (Portuguese of Brazil, Windows-1252) and the product
// version of the build.
#include <stdint.h>

#include "platform/version_resource.h"

#ifndef VORMELIO_VERSAO_PRODUTO
#error "VORMELIO_VERSAO_PRODUTO must name the product version"
#endif

#define CHAVE_TRADUCAO "\\VarFileInfo\\Translation"
#define CHAVE_VERSAO_PRODUTO "\\StringFileInfo\\041604e4\\ProductVersion"

namespace {

struct __attribute__((packed)) ValorTraducao {
    uint16_t tamChave, tamValor;
    char chave[sizeof CHAVE_TRADUCAO];
    uint16_t lingua, paginaCodigo;
};

struct __attribute__((packed)) ValorVersaoProduto {
    uint16_t tamChave, tamValor;
    char chave[sizeof CHAVE_VERSAO_PRODUTO];
    char valor[sizeof VORMELIO_VERSAO_PRODUTO];
};

struct __attribute__((packed)) InfoVersao {
    char marca[4];
    uint32_t usado;
    ValorTraducao traducao;
    ValorVersaoProduto versaoProduto;
};

// The section keeps a fixed size, so that a build's information can be
// replaced in its file without moving anything else.
enum { TamSecaoInfoVersao = 256 };
static_assert(sizeof(InfoVersao) <= TamSecaoInfoVersao, "version information too large");
static_assert((int)TamSecaoInfoVersao <= (int)TamMaximoInfoVersao, "section larger than the reader takes");

union SecaoInfoVersao {
    InfoVersao info;
    unsigned char bytes[TamSecaoInfoVersao];
};

}  // namespace

__attribute__((section(SECAO_INFO_VERSAO), used)) static const SecaoInfoVersao InfoVersaoVormelio = {{
    {'V', 'R', 'S', 'N'},
    sizeof(InfoVersao),
    {sizeof CHAVE_TRADUCAO, 4, CHAVE_TRADUCAO, 0x0416, 0x04E4},
    {sizeof CHAVE_VERSAO_PRODUTO, sizeof VORMELIO_VERSAO_PRODUTO, CHAVE_VERSAO_PRODUTO,
     VORMELIO_VERSAO_PRODUTO},
}};

// Referenced by the version reader, so that every program that links the
// library's code carries the information.
const void *InfoVersaoPropria(void) { return &InfoVersaoVormelio; }
