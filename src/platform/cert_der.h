// Reading of BER/DER elements (tag, length, contents) and the rewriting of
// a certificate's encoding in DER, for certificates whose bytes are BER but
// not DER (a length in more bytes than needed, an INTEGER with needless
// leading bytes).
#ifndef VORMELIO_PLATFORM_CERT_DER_H
#define VORMELIO_PLATFORM_CERT_DER_H

#include <stddef.h>
#include <stdint.h>

#include "platform/cert_services.h"

// One element: its tag byte, contents, and the first byte after it.
typedef struct ElementoDer {
    unsigned char tag;
    const unsigned char *conteudo;
    size_t tamanho;
    const unsigned char *proximo;
} ElementoDer;

#ifdef __cplusplus
extern "C" {
#endif
VORMELIO_CERT_SERVICOS_INICIO

// The longest tag and length that CabecalhoDer writes.
#define TamanhoMaximoCabecalhoDer (2 + sizeof(size_t))

// Writes (when saida is not NULL) the tag and the DER length; their size.
size_t CabecalhoDer(unsigned char tag, size_t tamanho, unsigned char *saida);

// Reads the element at p (before fim): one-byte tags, definite lengths. 0 or -1.
int LerElementoDer(const unsigned char *p, const unsigned char *fim, ElementoDer *elemento);

// The contents of a certificate's serial number INTEGER as encoded (most
// significant byte first, needless leading bytes included). 0 or -1.
int NumeroSerieCodificado(const unsigned char *certificado, size_t tamanho, ElementoDer *serie);

// The same elements in DER: minimal lengths, INTEGERs without needless
// leading bytes; primitive contents otherwise as they stand. A block of its
// own (free it) and its size in *tamanhoDer, or NULL.
unsigned char *ReescreverEmDer(const unsigned char *bytes, size_t tamanho, size_t *tamanhoDer);

VORMELIO_CERT_SERVICOS_FIM
#ifdef __cplusplus
}

#include <stdlib.h>

// The object that all the bytes encode, read by an OpenSSL d2i function:
// as they stand or, when they are BER but not DER (which OpenSSL refuses
// for some elements, as an INTEGER with a needless leading zero), from
// their DER form. NULL when they are not one such object.
template <typename T>
T *LerBerOuDer(const unsigned char *bytes, size_t tamanho, T *(*d2i)(T **, const unsigned char **, long),
               void (*liberar)(T *)) {
    if (!bytes || tamanho == 0 || tamanho > (size_t)0x7FFFFFFF) return nullptr;
    const unsigned char *p = bytes;
    T *objeto = d2i(nullptr, &p, (long)tamanho);
    if (objeto && p == bytes + tamanho) return objeto;
    if (objeto) liberar(objeto);
    ElementoDer externo;
    if (LerElementoDer(bytes, bytes + tamanho, &externo) != 0 || externo.proximo != bytes + tamanho) return nullptr;
    size_t tamanhoDer = 0;
    unsigned char *der = ReescreverEmDer(bytes, tamanho, &tamanhoDer);
    if (!der) return nullptr;
    p = der;
    objeto = d2i(nullptr, &p, (long)tamanhoDer);
    if (objeto && p != der + tamanhoDer) {
        liberar(objeto);
        objeto = nullptr;
    }
    free(der);
    return objeto;
}
#endif

#endif
