// Decoding of the subject alternative name and of name values into one
// block of the caller's room.
#include "platform/cert_decode.h"

#include <openssl/asn1.h>
#include <openssl/err.h>
#include <openssl/objects.h>
#include <openssl/x509v3.h>
#include <stdlib.h>
#include <string.h>

#include "platform/cert_error.h"

namespace {

// One entry's pieces before they are laid out.
struct Pedaco {
    uint32_t tipo;
    char oid[128];
    // Tells whether oid goes into the block; without it the entry's oid pointer is null.
    int temOid;
    unsigned char *bytes;     // owned (OPENSSL_malloc'd or copied)
    uint32_t tamanho;
    int texto;                // followed by a NUL in the block
};

const size_t Alinhamento = alignof(EntradaNomeAlternativo);

// Rounds up to the next multiple: with an alignment of 8, 12 becomes 16 and 16 stays 16.
size_t Alinhar(size_t n) { return (n + Alinhamento - 1) / Alinhamento * Alinhamento; }

bool CopiarBytes(const unsigned char *origem, int n, Pedaco *p) {
    p->tamanho = n > 0 ? (uint32_t)n : 0;
    // The extra byte keeps the request above zero, for which OPENSSL_malloc returns null and an
    // empty value would look like a failure.
    p->bytes = (unsigned char *)OPENSSL_malloc(p->tamanho + 1);
    if (!p->bytes) return false;
    if (n > 0) memcpy(p->bytes, origem, (size_t)n);
    return true;
}

template <typename T>
bool CodificarEm(int (*i2d)(const T *, unsigned char **), const T *objeto, Pedaco *p) {
    unsigned char *bytes = nullptr;
    int n = i2d(objeto, &bytes);
    if (n <= 0) return false;
    // The buffer i2d allocated is taken over as it is; DecodificarNomeAlternativo releases it with
    // OPENSSL_free.
    p->bytes = bytes;
    p->tamanho = (uint32_t)n;
    return true;
}

bool LerEntrada(const GENERAL_NAME *g, Pedaco *p) {
    // Cleared first, so that after a failure bytes is either null or owned and can be freed in
    // both cases.
    memset(p, 0, sizeof *p);
    switch (g->type) {
    case GEN_OTHERNAME: {
        ASN1_OBJECT *oid = nullptr;
        ASN1_TYPE *valor = nullptr;
        GENERAL_NAME_get0_otherName(g, &oid, &valor);
        p->tipo = NOME_ALT_OUTRO;
        p->temOid = OBJ_obj2txt(p->oid, sizeof p->oid, oid, 1) > 0;
        // The value keeps its own tag and length, so the reader can tell which type it is.
        return p->temOid && CodificarEm(i2d_ASN1_TYPE, (const ASN1_TYPE *)valor, p);
    }
    case GEN_EMAIL:
    case GEN_DNS:
    case GEN_URI:
        p->tipo = g->type == GEN_EMAIL ? NOME_ALT_EMAIL : g->type == GEN_DNS ? NOME_ALT_DNS : NOME_ALT_URL;
        p->texto = 1;
        return CopiarBytes(ASN1_STRING_get0_data(g->d.ia5), ASN1_STRING_length(g->d.ia5), p);
    case GEN_IPADD:
        p->tipo = NOME_ALT_IP;
        return CopiarBytes(ASN1_STRING_get0_data(g->d.ip), ASN1_STRING_length(g->d.ip), p);
    case GEN_RID:
        p->tipo = NOME_ALT_ID_REGISTRADO;
        p->temOid = OBJ_obj2txt(p->oid, sizeof p->oid, g->d.rid, 1) > 0;
        // A registered identifier is its OID alone; the empty copy still gives it a valid pointer
        // and length 0.
        return p->temOid && CopiarBytes(nullptr, 0, p);
    case GEN_DIRNAME:
        p->tipo = NOME_ALT_DIRETORIO;
        return CodificarEm(i2d_X509_NAME, (const X509_NAME *)g->d.directoryName, p);
    default:
        // Types without a case of their own are kept as the whole encoded GENERAL_NAME, its tag
        // included.
        p->tipo = g->type == GEN_X400 ? NOME_ALT_X400 : NOME_ALT_EDI;
        return CodificarEm(i2d_GENERAL_NAME, g, p);
    }
}

// Starts a decoding call: clears the last error, checks the arguments and
// decodes the whole of codificado with d2i. The value, or NULL with the
// last error set (a value that leaves bytes over is refused).
template <typename T>
T *DecodificarInteiro(T *(*d2i)(T **, const unsigned char **, long), void (*liberar)(T *),
                      const unsigned char *codificado, uint32_t tamanho, const uint32_t *tamSaida) {
    ERR_clear_error();  // the last error reflects this call only
    if (!codificado || !tamSaida) {
        DefinirErroCertificado(ERRO_CERT_PARAMETRO);
        return nullptr;
    }
    const unsigned char *p = codificado;
    T *valor = d2i(nullptr, &p, (long)tamanho);
    // d2i moves p past what it read, so any other position than the end means that bytes are left
    // over. The OpenSSL free functions accept the null value of a failed decode.
    if (!valor || p != codificado + tamanho) {
        liberar(valor);
        DefinirErroOpenSSL(ERRO_CERT_CODIFICACAO);
        return nullptr;
    }
    return valor;
}

}  // namespace

int DecodificarNomeAlternativo(const unsigned char *codificado, uint32_t tamanho, void *saida,
                               uint32_t *tamSaida) {
    GENERAL_NAMES *nomes =
        DecodificarInteiro(d2i_GENERAL_NAMES, GENERAL_NAMES_free, codificado, tamanho, tamSaida);
    if (!nomes) return -1;
    int n = sk_GENERAL_NAME_num(nomes);
    // At least one element, so that null means lack of memory even for an empty list. The zeroed
    // entries let the clean-up loop run over pieces that were never read.
    Pedaco *pedacos = (Pedaco *)calloc(n > 0 ? (size_t)n : 1, sizeof *pedacos);
    int resultado = -1;
    // The block holds the header, then the array of entries, then each OID with its NUL and each
    // value with its NUL. This sum must match the writing loop below byte for byte.
    size_t necessario = Alinhar(sizeof(NomeAlternativo)) + (size_t)n * sizeof(EntradaNomeAlternativo);
    bool ok = pedacos != nullptr;
    for (int i = 0; ok && i < n; i++) {
        ok = LerEntrada(sk_GENERAL_NAME_value(nomes, i), &pedacos[i]);
        // An entry with the OID "1.2.3" and a 4-byte value adds 6 + 4 + 1 = 11 bytes; a DNS name
        // "a.com" adds 5 + 1 = 6.
        if (ok) necessario += (pedacos[i].temOid ? strlen(pedacos[i].oid) + 1 : 0) + pedacos[i].tamanho + 1;
    }
    if (!ok) {
        DefinirErroOpenSSL(ERRO_CERT_MEMORIA);
    } else {
        int espaco = ConferirEspacoCertificado(saida, tamSaida, necessario);
        // Only the size was asked for: a success with nothing written. A negative answer leaves
        // resultado at -1.
        if (espaco == 1) {
            resultado = 0;
        } else if (espaco == 0) {
            NomeAlternativo *nome = (NomeAlternativo *)saida;
            EntradaNomeAlternativo *entradas =
                (EntradaNomeAlternativo *)((char *)saida + Alinhar(sizeof(NomeAlternativo)));
            // Texts and values are plain bytes and need no alignment, so they follow the last
            // entry directly.
            char *dados = (char *)(entradas + n);
            nome->quantidade = (uint32_t)n;
            nome->entradas = n > 0 ? entradas : nullptr;
            for (int i = 0; i < n; i++) {
                EntradaNomeAlternativo *e = &entradas[i];
                e->tipo = pedacos[i].tipo;
                e->oid = nullptr;
                if (pedacos[i].temOid) {
                    size_t t = strlen(pedacos[i].oid) + 1;
                    memcpy(dados, pedacos[i].oid, t);
                    e->oid = dados;
                    dados += t;
                }
                e->valor.tamanho = pedacos[i].tamanho;
                e->valor.bytes = (unsigned char *)dados;
                if (pedacos[i].tamanho) memcpy(dados, pedacos[i].bytes, pedacos[i].tamanho);
                // The NUL is written after binary values too and is not counted in valor.tamanho.
                dados[pedacos[i].tamanho] = '\0';
                dados += pedacos[i].tamanho + 1;
            }
            resultado = 0;
        }
    }
    // Everything was copied into the caller's block, so the pieces can go on success and failure
    // alike.
    for (int i = 0; pedacos && i < n; i++) OPENSSL_free(pedacos[i].bytes);
    free(pedacos);
    GENERAL_NAMES_free(nomes);
    return resultado;
}

int DecodificarValorNome(const unsigned char *codificado, uint32_t tamanho, void *saida,
                         uint32_t *tamSaida) {
    ASN1_TYPE *valor = DecodificarInteiro(d2i_ASN1_TYPE, ASN1_TYPE_free, codificado, tamanho, tamSaida);
    if (!valor) return -1;
    uint32_t tipo;
    switch (valor->type) {
    case V_ASN1_OCTET_STRING: tipo = VALOR_RDN_OCTETOS; break;
    case V_ASN1_NUMERICSTRING: tipo = VALOR_RDN_NUMERICO; break;
    case V_ASN1_PRINTABLESTRING: tipo = VALOR_RDN_IMPRIMIVEL; break;
    case V_ASN1_T61STRING: tipo = VALOR_RDN_TELETEX; break;
    case V_ASN1_VIDEOTEXSTRING: tipo = VALOR_RDN_VIDEOTEX; break;
    case V_ASN1_IA5STRING: tipo = VALOR_RDN_IA5; break;
    case V_ASN1_GRAPHICSTRING: tipo = VALOR_RDN_GRAFICO; break;
    case V_ASN1_VISIBLESTRING: tipo = VALOR_RDN_VISIVEL; break;
    case V_ASN1_GENERALSTRING: tipo = VALOR_RDN_GERAL; break;
    case V_ASN1_UNIVERSALSTRING: tipo = VALOR_RDN_UNIVERSAL; break;
    case V_ASN1_BMPSTRING: tipo = VALOR_RDN_BMP; break;
    case V_ASN1_UTF8STRING: tipo = VALOR_RDN_UTF8; break;
    // Constructed and unrecognised types are refused, and valor must be freed here because this
    // exit skips the common one.
    case V_ASN1_SEQUENCE:
    case V_ASN1_SET:
    case V_ASN1_OTHER:
        ASN1_TYPE_free(valor);
        DefinirErroCertificado(ERRO_CERT_CODIFICACAO);
        return -1;
    // Other types, such as INTEGER, are handed back undecoded: 02 01 05 gives VALOR_RDN_CODIFICADO
    // and all 3 bytes.
    default: tipo = VALOR_RDN_CODIFICADO; break;
    }
    const unsigned char *bytes = codificado;
    uint32_t n = tamanho;
    if (tipo != VALOR_RDN_CODIFICADO) {
        // For strings only the contents are returned: 13 02 42 52 gives VALOR_RDN_IMPRIMIVEL with
        // the 2 bytes "BR". The pointer leads into valor, which therefore has to live until the
        // copy below is done.
        bytes = ASN1_STRING_get0_data(valor->value.asn1_string);
        n = (uint32_t)ASN1_STRING_length(valor->value.asn1_string);
    }
    size_t necessario = Alinhar(sizeof(ValorNome)) + n + 1;
    int espaco = ConferirEspacoCertificado(saida, tamSaida, necessario);
    if (espaco == 0) {
        ValorNome *v = (ValorNome *)saida;
        v->tipoValor = tipo;
        v->valor.tamanho = n;
        v->valor.bytes = (unsigned char *)saida + Alinhar(sizeof(ValorNome));
        if (n) memcpy(v->valor.bytes, bytes, n);
        v->valor.bytes[n] = '\0';
    }
    ASN1_TYPE_free(valor);
    // A call that only asked for the size also returns 0.
    return espaco < 0 ? -1 : 0;
}
