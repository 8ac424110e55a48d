// File access by Windows-form paths as the runtime offers it: status,
// descriptors and binary streams, and removal. Files are made or
// opened for writing only through file_create.h and file_replace.h.
// Every path is taken with '\' as '/' and without a drive prefix "X:".
#ifndef VORMELIO_PLATFORM_DESCRIPTOR_FILES_H
#define VORMELIO_PLATFORM_DESCRIPTOR_FILES_H

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

// Opens a file for reading in binary mode, not inherited by child
// processes, no sharing restriction, never waiting on the open: a FIFO,
// device or socket gives EACCES (a folder opens; reading it gives EISDIR).
// A descriptor, or -1 with errno.
int AbrirDescritorLeitura(const char *caminho);
// The open of AbrirDescritorLeitura, or with escrita that of
// AbrirDescritorExistenteEscrita (file_create.h): never waiting on the open,
// the file checked on its descriptor. A descriptor, or -1 with errno.
int AbrirDescritorConferido(const char *caminho, int escrita);
// Reads up to quantidade bytes: the number read, 0 at the end, -1 with errno.
int32_t LerDescritor(int descritor, void *destino, int32_t quantidade);
// Reads until quantidade bytes or the end: the number read, -1 with errno.
int32_t LerDescritorInteiro(int descritor, void *destino, int32_t quantidade);
int FecharDescritor(int descritor);
// Keeps a descriptor that is open on anything but a folder: the descriptor;
// else it is closed and -1 returned with errno (EISDIR for a folder). -1
// comes back as it is.
int DescritorSemPasta(int descritor);
// A stream over an open descriptor; closing it closes the descriptor.
FILE *AbrirStreamDescritor(int descritor, const char *modo);
// The current offset of a descriptor, or -1 with errno.
int64_t PosicaoDescritor(int descritor);
// Status of an open file: 0 with its size, modification time (seconds
// since 1970-01-01 00:00 UTC), mode (type and permission bits) and whether it is a folder
// (any pointer may be null), or -1 with errno.
int EstadoDescritor(int descritor, int64_t *tamanho, int64_t *modificacao, uint32_t *modo,
                    int *pasta);

// A binary read stream on the file AbrirDescritorLeitura opens, or NULL with errno.
FILE *AbrirStreamLeitura(const char *caminho);

// The runtime's binary stream operations, for the streams opened above.
// Reads up to quantidade bytes as fread does: the number read, fewer at the
// end or on an error (ErroStream tells which).
size_t LerStream(FILE *stream, void *destino, size_t quantidade);
// Writes quantidade bytes as fwrite does: the number taken, fewer on an error.
size_t GravarStream(FILE *stream, const void *origem, size_t quantidade);
// Whether a read or write on the stream has failed.
int ErroStream(FILE *stream);
// Hands the buffered bytes to the system: 0, or EOF with errno.
int DescarregarStream(FILE *stream);
// Writes what is buffered, closes the stream and its descriptor: 0, or EOF with errno.
int FecharStream(FILE *stream);

int RemoverArquivo(const char *caminho);

#endif
