// Version information of a loaded module, kept as data inside the module's
// own file: a loaded module found by its name, its file name, the size and
// bytes of its version information, and the query of one value in them.
// Failures leave the system's error code in errno.
#ifndef VORMELIO_PLATFORM_VERSION_RESOURCE_H
#define VORMELIO_PLATFORM_VERSION_RESOURCE_H

#include <stdint.h>

// The section of a module's file that holds its version information.
#define SECAO_INFO_VERSAO ".vormelio_versao"

// Layout of the information: the mark, the number of bytes in use (header
// included), then values one after the other, each a 16-bit key length
// (NUL included), a 16-bit value length, the key and the value. Numbers are
// little-endian.
#define MARCA_INFO_VERSAO "VRSN"
enum { TamCabecalhoInfoVersao = 8, TamCabecalhoValorVersao = 4, TamMaximoInfoVersao = 512 };

// A reference to the loaded module whose file is named nome, without a
// "lib" prefix and without its extensions, any case ("Vormelio" is
// libVormelio.so.5); with proprio 1 and no such module, the module that
// holds this code. NULL when there is none. Release with LiberarModulo.
void *AbrirModulo(const char *nome, int proprio);
void LiberarModulo(void *modulo);

// The module's full file name, at most tamanho - 1 characters: 0, or -1.
int NomeArquivoModulo(void *modulo, char *saida, int tamanho);

// The size of the file's version information, or 0.
uint32_t TamanhoInfoVersao(const char *arquivo);
// Reads the file's version information into bloco (tamanho bytes): 0, or -1.
int LerInfoVersao(const char *arquivo, uint32_t tamanho, void *bloco);

// The value of a key ("\VarFileInfo\Translation",
// "\StringFileInfo\041604e4\ProductVersion"), compared without regard to
// case: 0 with a pointer into the block and its length, or -1.
int ConsultarInfoVersao(const void *bloco, uint32_t tamanhoBloco, const char *chave,
                        const void **valor, uint32_t *tamanho);

#endif
