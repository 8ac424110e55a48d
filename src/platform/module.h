// The library's own loaded module: the file it was loaded from.
#ifndef VORMELIO_PLATFORM_MODULE_H
#define VORMELIO_PLATFORM_MODULE_H

// Writes the full file name of the module that holds this code (the shared
// library, or the program it is linked into) into caminho, at most
// tamanho - 1 characters. 0 on success; -1 when the module cannot be found,
// -2 when its name does not fit. On failure textoErro receives the system's
// text, cut to tamTexto bytes.
int ObterArquivoProprioModulo(char *caminho, int tamanho, char *textoErro, int tamTexto);

#endif
