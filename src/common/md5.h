// MD5 (RFC 1321) over buffers, pieces and open streams. Digests are 16
// bytes; callers that store or compare them as text use "%02x" per byte.
#ifndef VORMELIO_MD5_H
#define VORMELIO_MD5_H

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

typedef struct ContextoMD5 {
    uint32_t a, b, c, d;          // chaining words
    uint32_t contagemBaixa;       // bytes transformed so far, low half
    uint32_t contagemAlta;        // high half
    uint32_t pendentes;           // bytes waiting in the buffer, 0 to 128
    unsigned char buffer[128];
} ContextoMD5;

void IniciarMD5(ContextoMD5 *ctx);
void AtualizarMD5(const void *bytes, size_t quantidade, ContextoMD5 *ctx);
void ProcessarBlocosMD5(const void *bytes, size_t quantidade, ContextoMD5 *ctx);
unsigned char *FinalizarMD5(ContextoMD5 *ctx, unsigned char saida[16]);
unsigned char *CalcularMD5(const void *bytes, size_t quantidade, unsigned char saida[16]);
int CalcularMD5Arquivo(FILE *stream, unsigned char saida[16]);
unsigned char *CopiarResumoMD5(const ContextoMD5 *ctx, unsigned char saida[16]);

// Writes the 16-byte digest as 32 lower-case hexadecimal characters and a NUL.
char *FormatarResumoMD5(const unsigned char resumo[16], char texto[33]);

#endif
