// The host program: the file of the running process's executable.
#ifndef VORMELIO_PLATFORM_EXECUTABLE_H
#define VORMELIO_PLATFORM_EXECUTABLE_H

// Writes the full path of the process's executable (as the system names
// it, links resolved) into caminho. 0, or -1 with errno (ENAMETOOLONG when
// it does not fit in tamanho bytes with its terminator).
int ObterCaminhoExecutavel(char *caminho, int tamanho);

// Looks up one path and writes the name of the entry found, as its folder
// holds it, into nome. 0, or -1 with errno.
int ObterNomeEntrada(const char *caminho, char *nome, int tamanho);

#endif
