// Descriptor access at explicit offsets.
#ifndef VORMELIO_PLATFORM_DESCRIPTOR_POSITIONED_H
#define VORMELIO_PLATFORM_DESCRIPTOR_POSITIONED_H

#include <stdint.h>

// Reads up to quantidade bytes at posicao without moving the descriptor's
// offset: the number read (fewer only at the end), or -1 with errno.
int32_t LerDescritorEm(int descritor, void *destino, int32_t quantidade, int64_t posicao);
// Moves the offset as lseek does (origem SEEK_SET, SEEK_CUR or SEEK_END):
// the new offset, or -1 with errno.
int64_t PosicionarDescritor(int descritor, int64_t deslocamento, int origem);
// Cuts the file to no bytes and puts the offset at its start: 0, or -1 with errno.
int EsvaziarDescritor(int descritor);

#endif
