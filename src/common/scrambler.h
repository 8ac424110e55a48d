// The byte scrambler shared by the media format and the record files: an
// autokey stream whose 16-bit state starts from one fixed value every call.
#ifndef VORMELIO_SCRAMBLER_H
#define VORMELIO_SCRAMBLER_H

#include <stdint.h>

void Encripto(const void *origem, void *destino, int32_t quantidade);
void Decripto(const void *origem, void *destino, int32_t quantidade);

#endif
