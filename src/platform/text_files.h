// Descriptor files as the runtime keeps them: a file opened in text mode
// has every line feed written as carriage return and line feed. Paths are
// Windows-form (see paths.h).
#ifndef VORMELIO_PLATFORM_TEXT_FILES_H
#define VORMELIO_PLATFORM_TEXT_FILES_H

#include <stdint.h>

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

typedef struct StatusArquivo {
    int64_t tamanho;
    int64_t modificacao;  // seconds since 1970-01-01 00:00 UTC
    int pasta;            // 1 for a folder
} StatusArquivo;

// Status of an open descriptor: 0, or -1 with errno (EBADF for -1).
int StatusDescritor(int descritor, StatusArquivo *status);
// Status of a path: 0, or -1 with errno.
int StatusCaminho(const char *caminho, StatusArquivo *status);
// 1 when the path names an existing folder, else 0.
int PastaExiste(const char *caminho);

#endif
