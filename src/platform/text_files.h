// Descriptor files as the runtime keeps them: a file opened in text mode
// has every line feed written as carriage return and line feed. Paths are
// Windows-form (see paths.h).
#ifndef VORMELIO_PLATFORM_TEXT_FILES_H
#define VORMELIO_PLATFORM_TEXT_FILES_H

// Creates the file, or empties it when present, for writing in text mode,
// as CriarOuEsvaziarDescritor does (never through a link, a FIFO or a file
// of several names); not inherited by child processes; a new file readable
// and writable (as the process's file-creation mask allows). A descriptor,
// or -1 with errno.
int CriarArquivoTexto(const char *caminho);

// Writes quantidade bytes, each line feed of a text-mode descriptor as
// carriage return and line feed. The number of the caller's bytes written,
// or -1 with errno.
int EscreverArquivoTexto(int descritor, const void *dados, int quantidade);

// Closes a descriptor opened by CriarArquivoTexto: 0, or -1 with errno.
int FecharArquivoTexto(int descritor);

#endif
