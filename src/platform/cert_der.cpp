// BER/DER elements: reading one, finding a certificate's serial number, and
// rewriting a certificate's elements in DER.
#include "platform/cert_der.h"

#include <stdlib.h>
#include <string.h>

namespace {

// Reads tag-length-contents elements in place and re-encodes them with minimal lengths.
// LerElementoDer does all the parsing: it checks bounds and hands out pointers into the caller's
// bytes, so those must outlive the ElementoDer. NumeroSerieCodificado steps through it to the
// serial INTEGER, while ReescreverEmDer has Reescrever walk the tree recursively, appending to
// Saida blocks.
const unsigned char TagInteiro = 0x02, TagSequencia = 0x30, TagVersao = 0xA0;
const int ProfundidadeMaxima = 64;

// A block that grows as bytes are appended.
struct Saida {
    unsigned char *bytes;
    size_t tamanho;
    size_t capacidade;
    // Stays set once an allocation fails and turns later appends into no-ops, so a run of writes
    // needs one check at its end.
    bool falhou;
};

void Escrever(Saida *s, const void *bytes, size_t n) {
    if (s->falhou || n == 0) return;
    if (s->tamanho + n > s->capacidade) {
        size_t nova = s->capacidade ? s->capacidade : 1024;
        while (nova < s->tamanho + n) nova *= 2;
        // Kept apart from s->bytes, which remains valid and still has to be freed when realloc
        // fails.
        unsigned char *p = (unsigned char *)realloc(s->bytes, nova);
        if (!p) {
            s->falhou = true;
            return;
        }
        s->bytes = p;
        s->capacidade = nova;
    }
    memcpy(s->bytes + s->tamanho, bytes, n);
    s->tamanho += n;
}

void EscreverCabecalho(Saida *s, unsigned char tag, size_t tamanho) {
    unsigned char cabeca[TamanhoMaximoCabecalhoDer];
    Escrever(s, cabeca, CabecalhoDer(tag, tamanho, cabeca));
}

// The elements from p to fim, each in DER, appended to s.
bool Reescrever(const unsigned char *p, const unsigned char *fim, Saida *s, int profundidade) {
    // The outermost elements are at depth 0; a constructed element at depth 64 is refused even
    // when empty, as its contents would be at 65.
    if (profundidade > ProfundidadeMaxima) return false;
    while (p < fim) {
        ElementoDer e;
        if (LerElementoDer(p, fim, &e) != 0) return false;
        if (e.tag & 0x20) {
            // Constructed: its contents first, so that their length is known.
            Saida interior = {nullptr, 0, 0, false};
            bool ok = Reescrever(e.conteudo, e.conteudo + e.tamanho, &interior, profundidade + 1) && !interior.falhou;
            if (ok) {
                EscreverCabecalho(s, e.tag, interior.tamanho);
                Escrever(s, interior.bytes, interior.tamanho);
            }
            // Freed on both paths, since a failed rewrite may leave a partly filled block.
            free(interior.bytes);
            if (!ok) return false;
        } else {
            const unsigned char *c = e.conteudo;
            size_t n = e.tamanho;
            // A leading 0x00 before a clear top bit, or 0xFF before a set
            // one, adds nothing to the INTEGER's value.
            while (e.tag == TagInteiro && n > 1 &&
                   ((c[0] == 0x00 && !(c[1] & 0x80)) || (c[0] == 0xFF && (c[1] & 0x80)))) {
                // 00 00 7F shrinks to 7F, but 00 80 keeps its zero, without which the value would
                // turn negative; n > 1 leaves zero its single byte.
                c++;
                n--;
            }
            EscreverCabecalho(s, e.tag, n);
            Escrever(s, c, n);
        }
        p = e.proximo;
    }
    return true;
}

}  // namespace

// Lengths below 0x80 fit in the second byte; longer ones put a byte count there, so 300 (0x012C)
// gives tag, 82, 01, 2C and returns 4.
size_t CabecalhoDer(unsigned char tag, size_t tamanho, unsigned char *saida) {
    size_t bytes = 0;
    for (size_t t = tamanho; tamanho >= 0x80 && t; t >>= 8) bytes++;
    if (saida) {
        saida[0] = tag;
        saida[1] = (unsigned char)(bytes ? 0x80 | bytes : tamanho);
        for (size_t i = 0; i < bytes; i++) saida[2 + i] = (unsigned char)(tamanho >> (8 * (bytes - 1 - i)));
    }
    return 2 + bytes;
}

int LerElementoDer(const unsigned char *p, const unsigned char *fim, ElementoDer *e) {
    if (!p || p >= fim || fim - p < 2 || (p[0] & 0x1F) == 0x1F) return -1;
    e->tag = p[0];
    size_t restante = (size_t)(fim - p) - 2;
    size_t tamanho = p[1];
    const unsigned char *conteudo = p + 2;
    if (tamanho & 0x80) {
        size_t bytes = tamanho & 0x7F;
        // No indefinite length, and no length beyond what a size holds.
        if (bytes == 0 || bytes > sizeof(size_t) || bytes > restante) return -1;
        tamanho = 0;
        for (size_t i = 0; i < bytes; i++) tamanho = (tamanho << 8) | conteudo[i];
        conteudo += bytes;
        restante -= bytes;
    }
    // Compared as sizes before the pointer moves, so a huge length cannot wrap around and pass for
    // one inside fim.
    if (tamanho > restante) return -1;
    e->conteudo = conteudo;
    e->tamanho = tamanho;
    e->proximo = conteudo + tamanho;
    return 0;
}

int NumeroSerieCodificado(const unsigned char *certificado, size_t tamanho, ElementoDer *serie) {
    ElementoDer externo, tbs, campo;
    if (LerElementoDer(certificado, certificado + tamanho, &externo) != 0 || externo.tag != TagSequencia) return -1;
    if (LerElementoDer(externo.conteudo, externo.proximo, &tbs) != 0 || tbs.tag != TagSequencia) return -1;
    const unsigned char *fim = tbs.proximo;
    if (LerElementoDer(tbs.conteudo, fim, &campo) != 0) return -1;
    // The version is optional, so the serial is the first or second field.
    if (campo.tag == TagVersao && LerElementoDer(campo.proximo, fim, &campo) != 0) return -1;
    if (campo.tag != TagInteiro) return -1;
    *serie = campo;
    return 0;
}

unsigned char *ReescreverEmDer(const unsigned char *bytes, size_t tamanho, size_t *tamanhoDer) {
    Saida s = {nullptr, 0, 0, false};
    // Reescrever returns true even if an append to s failed, hence the separate look at falhou;
    // empty input gives NULL too.
    if (!bytes || !Reescrever(bytes, bytes + tamanho, &s, 0) || s.falhou || s.tamanho == 0) {
        free(s.bytes);
        return nullptr;
    }
    *tamanhoDer = s.tamanho;
    return s.bytes;
}
