// MD5 (RFC 1321) over buffers, pieces and open streams. The context is the
// caller's plain structure; the block transform is OpenSSL's.
#include "common/md5.h"

#include <string.h>

// The low-level MD5 calls are deprecated in OpenSSL 3 in favour of EVP, whose
// context lives on the heap; the context here must stay the caller's plain
// structure, so the block transform is taken from the low-level interface.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <openssl/md5.h>

// Runs the compression function over whole 64-byte blocks without touching
// the byte count.
static void TransformarBlocos(const unsigned char *bytes, size_t quantidade, ContextoMD5 *ctx) {
    if (quantidade == 0) return;
    MD5_CTX estado;
    estado.A = ctx->a;
    estado.B = ctx->b;
    estado.C = ctx->c;
    estado.D = ctx->d;
    estado.Nl = 0;
    estado.Nh = 0;
    estado.num = 0;
    // With nothing buffered and a multiple of 64 bytes, the update hands all
    // the blocks to the transform at once and keeps none.
    MD5_Update(&estado, bytes, quantidade);
    ctx->a = estado.A;
    ctx->b = estado.B;
    ctx->c = estado.C;
    ctx->d = estado.D;
}
#pragma GCC diagnostic pop

void IniciarMD5(ContextoMD5 *ctx) {
    ctx->a = 0x67452301u;
    ctx->b = 0xefcdab89u;
    ctx->c = 0x98badcfeu;
    ctx->d = 0x10325476u;
    ctx->contagemBaixa = 0;
    ctx->contagemAlta = 0;
    ctx->pendentes = 0;
}

void ProcessarBlocosMD5(const void *bytes, size_t quantidade, ContextoMD5 *ctx) {
    uint64_t contagem = ((uint64_t)ctx->contagemAlta << 32 | ctx->contagemBaixa) + quantidade;
    ctx->contagemBaixa = (uint32_t)contagem;
    ctx->contagemAlta = (uint32_t)(contagem >> 32);
    TransformarBlocos((const unsigned char *)bytes, quantidade & ~(size_t)63, ctx);
}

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
        if (ctx->pendentes > 64) {
            size_t inteiros = ctx->pendentes & ~(uint32_t)63;
            ProcessarBlocosMD5(ctx->buffer, inteiros, ctx);
            ctx->pendentes -= (uint32_t)inteiros;
            memmove(ctx->buffer, ctx->buffer + inteiros, ctx->pendentes);
        }
    }
    if (quantidade > 64) {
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

unsigned char *CopiarResumoMD5(const ContextoMD5 *ctx, unsigned char saida[16]) {
    const uint32_t palavras[4] = {ctx->a, ctx->b, ctx->c, ctx->d};
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 4; j++) saida[i * 4 + j] = (unsigned char)(palavras[i] >> (8 * j));
    return saida;
}

unsigned char *FinalizarMD5(ContextoMD5 *ctx, unsigned char saida[16]) {
    // A context filled past one block by other means is first brought back
    // to at most 64 waiting bytes, so the padding always fits.
    if (ctx->pendentes > 64) {
        size_t inteiros = (ctx->pendentes - 1) & ~(uint32_t)63;
        ProcessarBlocosMD5(ctx->buffer, inteiros, ctx);
        ctx->pendentes -= (uint32_t)inteiros;
        memmove(ctx->buffer, ctx->buffer + inteiros, ctx->pendentes);
    }
    uint32_t n = ctx->pendentes;
    uint64_t contagem = ((uint64_t)ctx->contagemAlta << 32 | ctx->contagemBaixa) + n;
    ctx->contagemBaixa = (uint32_t)contagem;
    ctx->contagemAlta = (uint32_t)(contagem >> 32);
    uint32_t preenchimento = n < 56 ? 56 - n : 120 - n;
    ctx->buffer[n] = 0x80;
    memset(ctx->buffer + n + 1, 0, preenchimento - 1);
    uint64_t bits = contagem << 3;
    unsigned char *comprimento = ctx->buffer + n + preenchimento;
    for (int i = 0; i < 8; i++) comprimento[i] = (unsigned char)(bits >> (8 * i));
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
        while (lidos < TAMANHO_BLOCO &&
               (n = fread(bloco + lidos, 1, TAMANHO_BLOCO - lidos, stream)) > 0)
            lidos += n;
        if (lidos == TAMANHO_BLOCO) {
            ProcessarBlocosMD5(bloco, TAMANHO_BLOCO, &ctx);
            continue;
        }
        if (ferror(stream)) return 1;
        AtualizarMD5(bloco, lidos, &ctx);
        FinalizarMD5(&ctx, saida);
        return 0;
    }
}

char *FormatarResumoMD5(const unsigned char resumo[16], char texto[33]) {
    static const char digitos[] = "0123456789abcdef";
    for (int i = 0; i < 16; i++) {
        texto[2 * i] = digitos[resumo[i] >> 4];
        texto[2 * i + 1] = digitos[resumo[i] & 15];
    }
    texto[32] = '\0';
    return texto;
}
