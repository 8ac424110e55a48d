// File access by Windows-form paths as the runtime offers it: status,
// descriptors, streams, temporary names beside a target, rename and remove.
// Every path is taken with '\' as '/' and without a drive prefix "X:".
#ifndef VORMELIO_PLATFORM_DESCRIPTOR_FILES_H
#define VORMELIO_PLATFORM_DESCRIPTOR_FILES_H

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

// Status of a file: 0 with its size and whether it is a folder, or -1 with errno.
int EstadoArquivo64(const char *caminho, int64_t *tamanho, int *pasta);

// Opens for reading in binary mode, not inherited by child processes, no
// sharing restriction: a descriptor, or -1 with errno.
int AbrirDescritorLeitura(const char *caminho);
// Reads up to quantidade bytes: the number read, 0 at the end, -1 with errno.
int32_t LerDescritor(int descritor, void *destino, int32_t quantidade);
// Reads until quantidade bytes or the end: the number read, -1 with errno.
int32_t LerDescritorInteiro(int descritor, void *destino, int32_t quantidade);
int FecharDescritor(int descritor);
// A stream over an open descriptor; closing it closes the descriptor.
FILE *AbrirStreamDescritor(int descritor, const char *modo);
// The current offset of a descriptor, or -1 with errno.
int64_t PosicaoDescritor(int descritor);
// Moves a descriptor to an offset from the start: 0, or -1 with errno.
int PosicionarDescritor(int descritor, int64_t posicao);
// Status of an open file: 0 with its size, modification time (seconds
// since 1970-01-01 00:00 UTC), mode (type and permission bits) and whether it is a folder
// (any pointer may be null), or -1 with errno.
int EstadoDescritor(int descritor, int64_t *tamanho, int64_t *modificacao, uint32_t *modo,
                    int *pasta);

FILE *AbrirStream(const char *caminho, const char *modo);

// Creates an empty, exclusive file in the folder of alvo (or in pasta when
// alvo is NULL) with a fresh name, written into nome: an open binary write
// stream, or NULL with errno.
FILE *CriarTemporarioAoLado(const char *pasta, const char *alvo, char *nome, size_t tamanho);
// Replaces destino by origem: 0, or -1 with errno.
int SubstituirArquivo(const char *origem, const char *destino);
int RemoverArquivo(const char *caminho);

#endif
