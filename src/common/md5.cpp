// MD5 (RFC 1321) over buffers, pieces and open streams. The context is the
// caller's plain structure and the block transform is the library's own.
#include "common/md5.h"

#include <string.h>

#include "platform/descriptor_files.h"

// One step of a round: a += f(b, c, d) + word + constant, rotated, plus b.
// The word and the constant are added first and f is written so that the
// part not depending on b, the word just computed, starts early.
#define PASSO(f, a, b, c, d, palavra, constante, giro) \
    a += (palavra) + (constante);                     \
    a += f(b, c, d);                                  \
    a = ((a << (giro)) | (a >> (32 - (giro)))) + (b)
// F and G choose bits; their two halves have no common bit, so G is a sum
// whose half without b is ready before b.
#define MD5_F(x, y, z) ((z) ^ ((x) & ((y) ^ (z))))
// With x = 0110, y = 1100 and z = 1010 the halves are 0100 and 0010, and their sum 0110 has no
// carry, so it equals the OR.
#define MD5_G(x, y, z) (((y) & ~(z)) + ((x) & (z)))
// The inner parentheses matter for speed, not for the result: y ^ z does not wait for x, which is
// the word just computed.
#define MD5_H(x, y, z) ((x) ^ ((y) ^ (z)))
#define MD5_I(x, y, z) ((y) ^ ((x) | ~(z)))

// The 32-bit word at p, lowest byte first.
static inline uint32_t PalavraMD5(const unsigned char *p) {
    // Copied rather than read through a cast pointer, since p may have any alignment.
    uint32_t w;
    memcpy(&w, p, sizeof w);
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    // Bytes 01 02 03 04 must give 0x04030201 on every machine, so a big-endian load is swapped.
    w = __builtin_bswap32(w);
#endif
    return w;
}

// Runs the RFC 1321 compression function over whole 64-byte blocks without
// touching the byte count; a length that is not a multiple of 64 leaves its
// tail untouched.
static void TransformarBlocos(const unsigned char *bytes, size_t quantidade, ContextoMD5 *ctx) {
    // The chaining words live in locals during the loop and go back to the context once, after the
    // last block.
    uint32_t a = ctx->a, b = ctx->b, c = ctx->c, d = ctx->d;
    // The mask rounds down to whole blocks: 130 bytes give 128, so two passes.
    for (const unsigned char *fim = bytes + (quantidade & ~(size_t)63); bytes < fim; bytes += 64) {
        // Kept because the block's result is added to the state it started from.
        const uint32_t a0 = a, b0 = b, c0 = c, d0 = d;
        uint32_t x[16];
        for (int i = 0; i < 16; i++) x[i] = PalavraMD5(bytes + 4 * i);

        // First round: words in order. The variables rotate by one place a step, so the word just
        // computed is the next step's b, and after four steps the roles are back where they began.
        PASSO(MD5_F, a, b, c, d, x[0], 0xd76aa478u, 7);
        PASSO(MD5_F, d, a, b, c, x[1], 0xe8c7b756u, 12);
        PASSO(MD5_F, c, d, a, b, x[2], 0x242070dbu, 17);
        PASSO(MD5_F, b, c, d, a, x[3], 0xc1bdceeeu, 22);
        PASSO(MD5_F, a, b, c, d, x[4], 0xf57c0fafu, 7);
        PASSO(MD5_F, d, a, b, c, x[5], 0x4787c62au, 12);
        PASSO(MD5_F, c, d, a, b, x[6], 0xa8304613u, 17);
        PASSO(MD5_F, b, c, d, a, x[7], 0xfd469501u, 22);
        PASSO(MD5_F, a, b, c, d, x[8], 0x698098d8u, 7);
        PASSO(MD5_F, d, a, b, c, x[9], 0x8b44f7afu, 12);
        PASSO(MD5_F, c, d, a, b, x[10], 0xffff5bb1u, 17);
        PASSO(MD5_F, b, c, d, a, x[11], 0x895cd7beu, 22);
        PASSO(MD5_F, a, b, c, d, x[12], 0x6b901122u, 7);
        PASSO(MD5_F, d, a, b, c, x[13], 0xfd987193u, 12);
        PASSO(MD5_F, c, d, a, b, x[14], 0xa679438eu, 17);
        PASSO(MD5_F, b, c, d, a, x[15], 0x49b40821u, 22);

        // Second round: step k takes word (5k + 1) mod 16, so k = 3 gives 16 mod 16 = 0.
        PASSO(MD5_G, a, b, c, d, x[1], 0xf61e2562u, 5);
        PASSO(MD5_G, d, a, b, c, x[6], 0xc040b340u, 9);
        PASSO(MD5_G, c, d, a, b, x[11], 0x265e5a51u, 14);
        PASSO(MD5_G, b, c, d, a, x[0], 0xe9b6c7aau, 20);
        PASSO(MD5_G, a, b, c, d, x[5], 0xd62f105du, 5);
        PASSO(MD5_G, d, a, b, c, x[10], 0x02441453u, 9);
        PASSO(MD5_G, c, d, a, b, x[15], 0xd8a1e681u, 14);
        PASSO(MD5_G, b, c, d, a, x[4], 0xe7d3fbc8u, 20);
        PASSO(MD5_G, a, b, c, d, x[9], 0x21e1cde6u, 5);
        PASSO(MD5_G, d, a, b, c, x[14], 0xc33707d6u, 9);
        PASSO(MD5_G, c, d, a, b, x[3], 0xf4d50d87u, 14);
        PASSO(MD5_G, b, c, d, a, x[8], 0x455a14edu, 20);
        PASSO(MD5_G, a, b, c, d, x[13], 0xa9e3e905u, 5);
        PASSO(MD5_G, d, a, b, c, x[2], 0xfcefa3f8u, 9);
        PASSO(MD5_G, c, d, a, b, x[7], 0x676f02d9u, 14);
        PASSO(MD5_G, b, c, d, a, x[12], 0x8d2a4c8au, 20);

        // Third round: step k takes word (3k + 5) mod 16, so k = 4 gives 17 mod 16 = 1.
        PASSO(MD5_H, a, b, c, d, x[5], 0xfffa3942u, 4);
        PASSO(MD5_H, d, a, b, c, x[8], 0x8771f681u, 11);
        PASSO(MD5_H, c, d, a, b, x[11], 0x6d9d6122u, 16);
        PASSO(MD5_H, b, c, d, a, x[14], 0xfde5380cu, 23);
        PASSO(MD5_H, a, b, c, d, x[1], 0xa4beea44u, 4);
        PASSO(MD5_H, d, a, b, c, x[4], 0x4bdecfa9u, 11);
        PASSO(MD5_H, c, d, a, b, x[7], 0xf6bb4b60u, 16);
        PASSO(MD5_H, b, c, d, a, x[10], 0xbebfbc70u, 23);
        PASSO(MD5_H, a, b, c, d, x[13], 0x289b7ec6u, 4);
        PASSO(MD5_H, d, a, b, c, x[0], 0xeaa127fau, 11);
        PASSO(MD5_H, c, d, a, b, x[3], 0xd4ef3085u, 16);
        PASSO(MD5_H, b, c, d, a, x[6], 0x04881d05u, 23);
        PASSO(MD5_H, a, b, c, d, x[9], 0xd9d4d039u, 4);
        PASSO(MD5_H, d, a, b, c, x[12], 0xe6db99e5u, 11);
        PASSO(MD5_H, c, d, a, b, x[15], 0x1fa27cf8u, 16);
        PASSO(MD5_H, b, c, d, a, x[2], 0xc4ac5665u, 23);

        // Fourth round: step k takes word 7k mod 16, so k = 3 gives 21 mod 16 = 5.
        PASSO(MD5_I, a, b, c, d, x[0], 0xf4292244u, 6);
        PASSO(MD5_I, d, a, b, c, x[7], 0x432aff97u, 10);
        PASSO(MD5_I, c, d, a, b, x[14], 0xab9423a7u, 15);
        PASSO(MD5_I, b, c, d, a, x[5], 0xfc93a039u, 21);
        PASSO(MD5_I, a, b, c, d, x[12], 0x655b59c3u, 6);
        PASSO(MD5_I, d, a, b, c, x[3], 0x8f0ccc92u, 10);
        PASSO(MD5_I, c, d, a, b, x[10], 0xffeff47du, 15);
        PASSO(MD5_I, b, c, d, a, x[1], 0x85845dd1u, 21);
        PASSO(MD5_I, a, b, c, d, x[8], 0x6fa87e4fu, 6);
        PASSO(MD5_I, d, a, b, c, x[15], 0xfe2ce6e0u, 10);
        PASSO(MD5_I, c, d, a, b, x[6], 0xa3014314u, 15);
        PASSO(MD5_I, b, c, d, a, x[13], 0x4e0811a1u, 21);
        PASSO(MD5_I, a, b, c, d, x[4], 0xf7537e82u, 6);
        PASSO(MD5_I, d, a, b, c, x[11], 0xbd3af235u, 10);
        PASSO(MD5_I, c, d, a, b, x[2], 0x2ad7d2bbu, 15);
        PASSO(MD5_I, b, c, d, a, x[9], 0xeb86d391u, 21);

        // These sums, like those in the steps, rely on unsigned 32-bit wraparound.
        a += a0;
        b += b0;
        c += c0;
        d += d0;
    }
    ctx->a = a;
    ctx->b = b;
    ctx->c = c;
    ctx->d = d;
}

// Must run before any other call on a context. The buffer needs no clearing, because only its
// first pendentes bytes are ever read.
void IniciarMD5(ContextoMD5 *ctx) {
    ctx->a = 0x67452301u;
    ctx->b = 0xefcdab89u;
    ctx->c = 0x98badcfeu;
    ctx->d = 0x10325476u;
    ctx->contagemBaixa = 0;
    ctx->contagemAlta = 0;
    ctx->pendentes = 0;
}

// Adds to the byte count and transforms directly from the caller's memory, bypassing the buffer.
// The callers here pass multiples of 64, which keeps the count equal to the bytes transformed.
void ProcessarBlocosMD5(const void *bytes, size_t quantidade, ContextoMD5 *ctx) {
    // The halves are joined so a carry is kept: a low half of 0xFFFFFFC0 plus 64 becomes 0 with
    // the high half one larger.
    uint64_t contagem = ((uint64_t)ctx->contagemAlta << 32 | ctx->contagemBaixa) + quantidade;
    ctx->contagemBaixa = (uint32_t)contagem;
    ctx->contagemAlta = (uint32_t)(contagem >> 32);
    TransformarBlocos((const unsigned char *)bytes, quantidade & ~(size_t)63, ctx);
}

// Takes pieces of any length. Waiting bytes come first, then whole blocks straight from the input,
// and the rest is kept; at most 64 bytes wait on return. A zero length returns before the pointer
// is used.
void AtualizarMD5(const void *bytes, size_t quantidade, ContextoMD5 *ctx) {
    const unsigned char *p = (const unsigned char *)bytes;
    if (quantidade == 0) return;
    if (ctx->pendentes > 0) {
        size_t cabe = sizeof ctx->buffer - ctx->pendentes;
        size_t copiar = quantidade < cabe ? quantidade : cabe;
        memcpy(ctx->buffer + ctx->pendentes, p, copiar);
        ctx->pendentes += (uint32_t)copiar;
        p += copiar;
        quantidade -= copiar;
        // Strictly greater, so exactly 64 bytes stay waiting. With 40 waiting and 50 new there are
        // 90: 64 are transformed and 26 move to the front.
        if (ctx->pendentes > 64) {
            size_t inteiros = ctx->pendentes & ~(uint32_t)63;
            ProcessarBlocosMD5(ctx->buffer, inteiros, ctx);
            ctx->pendentes -= (uint32_t)inteiros;
            memmove(ctx->buffer, ctx->buffer + inteiros, ctx->pendentes);
        }
    }
    // Input can remain here only if nothing waits: either the buffer was empty, or it was filled
    // to 128 and both blocks were transformed. That is why the tail below may be copied to the
    // buffer's start.
    if (quantidade > 64) {
        // 200 bytes give 192 transformed in place and 8 kept.
        size_t inteiros = quantidade & ~(size_t)63;
        ProcessarBlocosMD5(p, inteiros, ctx);
        p += inteiros;
        quantidade -= inteiros;
    }
    if (quantidade > 0) {
        memcpy(ctx->buffer, p, quantidade);
        ctx->pendentes = (uint32_t)quantidade;
    }
}

// Writes each word lowest byte first, so 0x67452301 comes out as 01 23 45 67. Waiting bytes are
// not included, which is why FinalizarMD5 calls it last.
unsigned char *CopiarResumoMD5(const ContextoMD5 *ctx, unsigned char saida[16]) {
    const uint32_t palavras[4] = {ctx->a, ctx->b, ctx->c, ctx->d};
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 4; j++) saida[i * 4 + j] = (unsigned char)(palavras[i] >> (8 * j));
    return saida;
}

// Pads, appends the length, transforms the rest and writes the digest. The context's state is then
// used up, so a new message needs IniciarMD5 again.
unsigned char *FinalizarMD5(ContextoMD5 *ctx, unsigned char saida[16]) {
    // A context filled past one block by other means is first brought back
    // to at most 64 waiting bytes, so the padding always fits.
    if (ctx->pendentes > 64) {
        // Subtracting 1 keeps a last full block waiting: 128 gives 64 and leaves 64, while 65
        // gives 64 and leaves 1.
        size_t inteiros = (ctx->pendentes - 1) & ~(uint32_t)63;
        ProcessarBlocosMD5(ctx->buffer, inteiros, ctx);
        ctx->pendentes -= (uint32_t)inteiros;
        memmove(ctx->buffer, ctx->buffer + inteiros, ctx->pendentes);
    }
    uint32_t n = ctx->pendentes;
    uint64_t contagem = ((uint64_t)ctx->contagemAlta << 32 | ctx->contagemBaixa) + n;
    ctx->contagemBaixa = (uint32_t)contagem;
    ctx->contagemAlta = (uint32_t)(contagem >> 32);
    // Padding runs to 8 bytes short of a block end and is at least one byte. With n = 3 it is 53,
    // for 64 bytes in all; with n = 60 it is 60, for 128, the buffer's full size.
    uint32_t preenchimento = n < 56 ? 56 - n : 120 - n;
    ctx->buffer[n] = 0x80;
    memset(ctx->buffer + n + 1, 0, preenchimento - 1);
    // The length field is in bits and excludes the padding, so it comes from the count taken
    // before padding.
    uint64_t bits = contagem << 3;
    unsigned char *comprimento = ctx->buffer + n + preenchimento;
    for (int i = 0; i < 8; i++) comprimento[i] = (unsigned char)(bits >> (8 * i));
    // Called directly, not through ProcessarBlocosMD5, which would add the padding to the byte
    // count.
    TransformarBlocos(ctx->buffer, n + preenchimento + 8, ctx);
    ctx->pendentes = 0;
    return CopiarResumoMD5(ctx, saida);
}

unsigned char *CalcularMD5(const void *bytes, size_t quantidade, unsigned char saida[16]) {
    ContextoMD5 ctx;
    IniciarMD5(&ctx);
    AtualizarMD5(bytes, quantidade, &ctx);
    return FinalizarMD5(&ctx, saida);
}

// Digests from the stream's current position to its end and leaves the stream open. Returns 0, or
// 1 on a read error with saida untouched.
int CalcularMD5Arquivo(FILE *stream, unsigned char saida[16]) {
    // Blocks larger than a disk page keep the number of reads low; any
    // multiple of 64 gives the same digest.
    enum { TAMANHO_BLOCO = 65536 };
    unsigned char bloco[TAMANHO_BLOCO];
    ContextoMD5 ctx;
    IniciarMD5(&ctx);
    for (;;) {
        size_t lidos = 0;
        size_t n;
        // A short read is not taken as the end; reading goes on until the block is full or a read
        // returns nothing.
        while (lidos < TAMANHO_BLOCO &&
               (n = LerStream(stream, bloco + lidos, TAMANHO_BLOCO - lidos)) > 0)
            lidos += n;
        if (lidos == TAMANHO_BLOCO) {
            // Full blocks can skip the buffer because nothing waits in it before the final short
            // block.
            ProcessarBlocosMD5(bloco, TAMANHO_BLOCO, &ctx);
            continue;
        }
        // End and error both stop the inner loop, so they are told apart here, before the tail is
        // digested.
        if (ErroStream(stream)) return 1;
        AtualizarMD5(bloco, lidos, &ctx);
        FinalizarMD5(&ctx, saida);
        return 0;
    }
}

// High half first: 0xaf becomes "af". texto must have room for 33 characters.
char *FormatarResumoMD5(const unsigned char resumo[16], char texto[33]) {
    static const char digitos[] = "0123456789abcdef";
    for (int i = 0; i < 16; i++) {
        texto[2 * i] = digitos[resumo[i] >> 4];
        texto[2 * i + 1] = digitos[resumo[i] & 15];
    }
    texto[32] = '\0';
    return texto;
}
