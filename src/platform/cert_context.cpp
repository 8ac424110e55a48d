// Certificate contexts over OpenSSL's X509: creation from encoded bytes
// (kept as given), release, properties, private key, validity period and
// the identification of a signer's certificate.
#include "platform/cert_context.h"

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <limits.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include "platform/cert_der.h"
#include "platform/cert_error.h"
#include "platform/cert_openssl.h"

// Turns encoded bytes into a context that owns a parsed X509, a copy of those bytes and the fields
// decoded from them, and answers questions about it. CriarContextoCertificado passes through
// CriarContextoDeBytes, which parses, has LerInfo fill the fields and takes a reference to the
// key; LiberarContextoCertificado undoes all of it. A key handle from AdquirirChavePrivada holds a
// reference of its own, so it can outlive the context but needs its own release.
// IdentificaCertificado works on decoded fields alone and recognises the special issuer that
// CodificarEmissorIdChave writes.
struct ChavePrivada {
    EVP_PKEY *chave;
};

namespace {

// Frees only the bytes, since the structure itself is embedded in a larger one; the reset makes a
// second call harmless.
void LiberarDados(DadosBinarios *d) {
    free(d->bytes);
    d->bytes = nullptr;
    d->tamanho = 0;
}

// Also accepts a partly filled structure: LerInfo allocates it zeroed, so fields not reached are
// null and free ignores them.
void LiberarInfo(DadosCertificado *info) {
    if (!info) return;
    LiberarDados(&info->numeroSerie);
    LiberarDados(&info->emissor);
    LiberarDados(&info->titular);
    LiberarDados(&info->chavePublica);
    for (uint32_t i = 0; i < info->quantidadeExtensoes; i++) {
        free(info->extensoes[i].oid);
        LiberarDados(&info->extensoes[i].valor);
    }
    free(info->extensoes);
    free(info);
}

// DER of an object by its i2d function into freshly allocated bytes.
template <typename T>
bool Codificar(int (*i2d)(const T *, unsigned char **), const T *objeto, DadosBinarios *saida) {
    unsigned char *bytes = nullptr;
    int n = objeto ? i2d(objeto, &bytes) : -1;
    if (n <= 0) return false;
    // The bytes move from OpenSSL's allocator to malloc, because LiberarDados releases them with
    // free.
    saida->bytes = (unsigned char *)malloc((size_t)n);
    if (!saida->bytes) {
        OPENSSL_free(bytes);
        return false;
    }
    memcpy(saida->bytes, bytes, (size_t)n);
    saida->tamanho = (uint32_t)n;
    OPENSSL_free(bytes);
    return true;
}

// The serial number's contents as the certificate's bytes encode them,
// least significant first (needless leading bytes kept, as given).
bool NumeroSerieInvertido(const unsigned char *certificado, size_t tamanho, DadosBinarios *saida) {
    ElementoDer serie;
    if (NumeroSerieCodificado(certificado, tamanho, &serie) != 0) return false;
    uint32_t n = (uint32_t)serie.tamanho;
    // At least one byte is asked for, so that a null result can only mean lack of memory.
    saida->bytes = (unsigned char *)malloc(n ? n : 1);
    if (!saida->bytes) return false;
    // Contents 01 02 03 are stored as 03 02 01.
    for (uint32_t i = 0; i < n; i++) saida->bytes[i] = serie.conteudo[n - 1 - i];
    saida->tamanho = n;
    return true;
}

int64_t SegundosDeTempo(const ASN1_TIME *tempo) {
    struct tm tm;
    memset(&tm, 0, sizeof tm);
    // The null test must come first, since ASN1_TIME_to_tm takes a null time as the current one. A
    // missing or unreadable time becomes 0, the start of 1970.
    if (!tempo || !ASN1_TIME_to_tm(tempo, &tm)) return 0;
    // timegm reads the fields as UTC; mktime would shift them by the machine's time zone.
    return (int64_t)timegm(&tm);
}

DadosCertificado *LerInfo(X509 *x509, const unsigned char *bytes, size_t tamanho) {
    DadosCertificado *info = (DadosCertificado *)calloc(1, sizeof *info);
    if (!info) return nullptr;
    info->versao = (int32_t)X509_get_version(x509);
    // The chain stops at the first failure, and the fields after it stay null for LiberarInfo. The
    // serial number is taken from the given bytes and the other fields from the parsed
    // certificate.
    bool ok = NumeroSerieInvertido(bytes, tamanho, &info->numeroSerie) &&
              Codificar(i2d_X509_NAME, (const X509_NAME *)X509_get_issuer_name(x509), &info->emissor) &&
              Codificar(i2d_X509_NAME, (const X509_NAME *)X509_get_subject_name(x509), &info->titular) &&
              Codificar(i2d_X509_PUBKEY, (const X509_PUBKEY *)X509_get_X509_PUBKEY(x509),
                        &info->chavePublica);
    info->inicioValidade = SegundosDeTempo(X509_get0_notBefore(x509));
    info->fimValidade = SegundosDeTempo(X509_get0_notAfter(x509));
    int extensoes = ok ? X509_get_ext_count(x509) : 0;
    if (ok && extensoes > 0) {
        info->extensoes = (ExtensaoCertificado *)calloc((size_t)extensoes, sizeof *info->extensoes);
        ok = info->extensoes != nullptr;
        for (int i = 0; ok && i < extensoes; i++) {
            X509_EXTENSION *ext = X509_get_ext(x509, i);
            ExtensaoCertificado *e = &info->extensoes[i];
            // Counted before its pieces are allocated, so that LiberarInfo also reaches an entry
            // that fails halfway.
            info->quantidadeExtensoes++;
            char oid[128];
            int n = OBJ_obj2txt(oid, sizeof oid, X509_EXTENSION_get_object(ext), 1);
            e->oid = strdup(n > 0 ? oid : "");
            e->critica = X509_EXTENSION_get_critical(ext) ? 1 : 0;
            const ASN1_OCTET_STRING *valor = X509_EXTENSION_get_data(ext);
            int tam = valor ? ASN1_STRING_length(valor) : 0;
            // An empty value still gets one byte, so null keeps meaning a failed allocation.
            e->valor.bytes = (unsigned char *)malloc(tam > 0 ? (size_t)tam : 1);
            ok = e->oid && e->valor.bytes;
            if (ok && tam > 0) memcpy(e->valor.bytes, ASN1_STRING_get0_data(valor), (size_t)tam);
            e->valor.tamanho = ok ? (uint32_t)tam : 0;
        }
    }
    if (!ok) {
        LiberarInfo(info);
        return nullptr;
    }
    return info;
}

// A signer identified by its subject key identifier stands as this issuer
// (a name of one attribute, 1.3.6.1.4.1.311.10.7.1, holding the identifier
// as an OCTET STRING) with the serial number 0, as CryptoAPI gives it.
const unsigned char OidRdnIdChave[] = {0x06, 0x0A, 0x2B, 0x06, 0x01, 0x04, 0x01, 0x82, 0x37, 0x0A, 0x07, 0x01};

// The key identifier of such an issuer; false for any other issuer.
bool IdChaveDoEmissor(const DadosBinarios *emissor, ElementoDer *id) {
    const unsigned char *p = emissor->bytes, *fim = p + emissor->tamanho;
    ElementoDer nome, rdn, atributo, oid;
    // Each level must end exactly at fim, which leaves room for one RDN with one attribute and
    // nothing after it. The OID is compared with its tag and length bytes, and its size is checked
    // first so that memcmp stays inside the attribute. On success id points into the issuer's
    // bytes and lives only as long as they do.
    return LerElementoDer(p, fim, &nome) == 0 && nome.tag == 0x30 && nome.proximo == fim &&
           LerElementoDer(nome.conteudo, fim, &rdn) == 0 && rdn.tag == 0x31 && rdn.proximo == fim &&
           LerElementoDer(rdn.conteudo, fim, &atributo) == 0 && atributo.tag == 0x30 && atributo.proximo == fim &&
           LerElementoDer(atributo.conteudo, fim, &oid) == 0 && oid.proximo - atributo.conteudo == sizeof OidRdnIdChave &&
           memcmp(atributo.conteudo, OidRdnIdChave, sizeof OidRdnIdChave) == 0 &&
           LerElementoDer(oid.proximo, fim, id) == 0 && id->tag == 0x04 && id->proximo == fim;
}

// The certificate's key identifier: its subject key identifier extension,
// else the SHA-1 of its encoded public key information. Its length, or 0.
uint32_t IdChaveDoCertificado(const DadosCertificado *info, unsigned char *saida, uint32_t room) {
    for (uint32_t i = 0; i < info->quantidadeExtensoes; i++) {
        const ExtensaoCertificado *e = &info->extensoes[i];
        ElementoDer id;
        if (strcmp(e->oid, "2.5.29.14") != 0) continue;
        // The extension value is itself an encoded OCTET STRING, such as 04 14 followed by 20
        // bytes, and only its contents are the identifier. An extension that is malformed or too
        // long ends the search with 0; the hash below is for certificates that have no such
        // extension.
        if (LerElementoDer(e->valor.bytes, e->valor.bytes + e->valor.tamanho, &id) != 0 || id.tag != 0x04 ||
            id.tamanho > room)
            return 0;
        memcpy(saida, id.conteudo, id.tamanho);
        return (uint32_t)id.tamanho;
    }
    unsigned int n = 0;
    // A SHA-1 takes 20 bytes, and EVP_Digest is not told how much room there is.
    if (room < 20 || !EVP_Digest(info->chavePublica.bytes, info->chavePublica.tamanho, saida, &n, EVP_sha1(), nullptr))
        return 0;
    return n;
}

// An integer's bytes (least significant first) without the needless most
// significant ones, as CryptoAPI compares integers.
uint32_t TamanhoInteiro(const DadosBinarios *inteiro) {
    // The most significant byte is the last one, and it is dropped only if the sign bit of the
    // byte below it says the same. 7F 00 shrinks to one byte; 80 00 keeps both, as 80 alone would
    // be negative; FF FF shrinks to FF. Lengths 0 and 1 are returned unchanged.
    uint32_t n = inteiro->tamanho;
    const unsigned char *b = inteiro->bytes;
    while (n > 1 && ((b[n - 1] == 0x00 && !(b[n - 2] & 0x80)) || (b[n - 1] == 0xFF && (b[n - 2] & 0x80)))) n--;
    return n;
}

}  // namespace

ContextoCertificado *CriarContextoDeBytes(const unsigned char *bytes, uint32_t tamanho, EVP_PKEY *chave) {
    // The d2i functions take the length as a long. Where long has 32 bits this refuses sizes above
    // 0x7FFFFFFF; where it has 64 the cast gives 0xFFFFFFFF and no size is refused.
    if (!bytes || tamanho == 0 || tamanho > (uint32_t)LONG_MAX) {
        DefinirErroCertificado(ERRO_CERT_PARAMETRO);
        return nullptr;
    }
    if (GarantirOpenSSL() != 0) return nullptr;
    X509 *x509 = LerBerOuDer(bytes, tamanho, d2i_X509, X509_free);
    if (!x509) {
        DefinirErroOpenSSL(ERRO_CERT_CODIFICACAO);
        return nullptr;
    }
    // Drops anything a successful parse left in OpenSSL's error queue, so that it is not taken for
    // the cause of a later failure.
    ERR_clear_error();
    ContextoCertificado *ctx = (ContextoCertificado *)calloc(1, sizeof *ctx);
    // The order matters for the clean-up: info is made last, so when any step fails only the byte
    // copy, the context and the X509 can exist.
    if (!ctx || !(ctx->bytesCodificados = (unsigned char *)malloc(tamanho)) ||
        !(ctx->info = LerInfo(x509, bytes, tamanho))) {
        if (ctx) free(ctx->bytesCodificados);
        free(ctx);
        X509_free(x509);
        DefinirErroCertificado(ERRO_CERT_MEMORIA);
        return nullptr;
    }
    // The context holds the bytes as given: every hash is taken over them.
    memcpy(ctx->bytesCodificados, bytes, tamanho);
    ctx->tamanhoCodificado = tamanho;
    ctx->tipoCodificacao = CODIFICACAO_X509_ASN | CODIFICACAO_PKCS7_ASN;
    // The context now owns the X509, which must not be freed here any more.
    ctx->x509 = x509;
    if (chave) {
        // The caller keeps its own reference and still has to release it.
        EVP_PKEY_up_ref(chave);
        ctx->chave = chave;
    }
    return ctx;
}

PCCERT_CONTEXT CriarContextoCertificado(const unsigned char *bytes, int tamanho) {
    ERR_clear_error();  // the last error reflects this call only
    // Negative sizes are refused before the cast, which would turn -1 into 4294967295.
    if (!bytes || tamanho <= 0) {
        DefinirErroCertificado(ERRO_CERT_PARAMETRO);
        return nullptr;
    }
    return CriarContextoDeBytes(bytes, (uint32_t)tamanho, nullptr);
}

int LiberarContextoCertificado(PCCERT_CONTEXT certificado) {
    ContextoCertificado *ctx = (ContextoCertificado *)certificado;
    // Releasing a null context counts as success, unlike LiberarChavePrivada, which reports a null
    // handle as an error.
    if (!ctx) return 0;
    free(ctx->bytesCodificados);
    LiberarInfo(ctx->info);
    X509_free(ctx->x509);
    // Drops only the context's reference; the key itself lives on while a handle or the caller
    // holds another.
    EVP_PKEY_free(ctx->chave);
    free(ctx);
    return 0;
}

int ObterPropriedadeCertificado(PCCERT_CONTEXT certificado, uint32_t propriedade, void *dados,
                                uint32_t *tamanho) {
    if (!certificado || !tamanho) {
        DefinirErroCertificado(ERRO_CERT_PARAMETRO);
        return -1;
    }
    // The property is built here first, so its size is known before dados is touched. The 160
    // bytes cover the longest hexadecimal digest, 128 characters and a NUL, and the 8 bytes of the
    // provider's name.
    unsigned char area[sizeof(InfoProvedorChave) + 160];
    uint32_t necessario = 0;
    if (propriedade == PROPRIEDADE_HASH_SHA1) {
        unsigned int n = 0;
        if (!EVP_Digest(certificado->bytesCodificados, certificado->tamanhoCodificado, area, &n,
                        EVP_sha1(), nullptr)) {
            DefinirErroOpenSSL(ERRO_CERT_NAO_ACHADO);
            return -1;
        }
        necessario = n;
    } else if (propriedade == PROPRIEDADE_INFO_PROVEDOR_CHAVE && certificado->chave) {
        // The strings follow the structure; their pointers are fixed when copied out.
        static const char provedor[] = "OpenSSL";
        // The container is named by the SHA-1 of the encoded certificate as 40 lowercase digits; a
        // byte A7 becomes "a7".
        unsigned char hash[EVP_MAX_MD_SIZE];
        unsigned int n = 0;
        EVP_Digest(certificado->bytesCodificados, certificado->tamanhoCodificado, hash, &n, EVP_sha1(),
                   nullptr);
        char container[2 * EVP_MAX_MD_SIZE + 1];
        for (unsigned int i = 0; i < n; i++) {
            static const char digitos[] = "0123456789abcdef";
            container[2 * i] = digitos[hash[i] >> 4];
            container[2 * i + 1] = digitos[hash[i] & 15];
        }
        container[2 * n] = '\0';
        InfoProvedorChave info;
        // X509_get_key_usage gives UINT32_MAX when the certificate has no key usage extension, and
        // such a key counts as one that also enciphers. Digital signature alone gives
        // ESPECIFICACAO_ASSINATURA; together with key encipherment it gives
        // ESPECIFICACAO_TROCA_CHAVES.
        uint32_t uso = X509_get_key_usage(certificado->x509);
        bool soAssina = uso != UINT32_MAX && (uso & (KU_DIGITAL_SIGNATURE | KU_NON_REPUDIATION)) &&
                        !(uso & (KU_KEY_ENCIPHERMENT | KU_KEY_AGREEMENT | KU_DATA_ENCIPHERMENT));
        info.tipoProvedor = 1;
        info.especificacaoChave = soAssina ? ESPECIFICACAO_ASSINATURA : ESPECIFICACAO_TROCA_CHAVES;
        info.nomeContainer = nullptr;
        info.nomeProvedor = nullptr;
        size_t tc = strlen(container) + 1;
        // Copied with memcpy because area is a plain byte array with no promised alignment for the
        // structure.
        memcpy(area, &info, sizeof info);
        memcpy(area + sizeof info, container, tc);
        memcpy(area + sizeof info + tc, provedor, sizeof provedor);
        necessario = (uint32_t)(sizeof info + tc + sizeof provedor);
    } else {
        DefinirErroCertificado(ERRO_CERT_NAO_ACHADO);
        return -1;
    }
    int espaco = ConferirEspacoCertificado(dados, tamanho, necessario);
    // A negative answer is a failure; a positive one means that only the size was wanted, so the
    // call succeeds without copying.
    if (espaco != 0) return espaco < 0 ? -1 : 0;
    memcpy(dados, area, necessario);
    if (propriedade == PROPRIEDADE_INFO_PROVEDOR_CHAVE) {
        // dados must be aligned for the structure. The two pointers lead into the same block, so a
        // caller that moves the block has to set them again.
        InfoProvedorChave *info = (InfoProvedorChave *)dados;
        info->nomeContainer = (char *)dados + sizeof *info;
        info->nomeProvedor = info->nomeContainer + strlen(info->nomeContainer) + 1;
    }
    return 0;
}

int AdquirirChavePrivada(PCCERT_CONTEXT certificado, ChavePrivada **chave, uint32_t *especificacao) {
    if (!certificado || !chave) {
        DefinirErroCertificado(ERRO_CERT_PARAMETRO);
        return -1;
    }
    *chave = nullptr;
    if (!certificado->chave) {
        DefinirErroCertificado(ERRO_CERT_SEM_CHAVE);
        return -1;
    }
    // A store entry may pair a certificate with a key that is not its own; the public halves are
    // compared before a handle is given out.
    if (X509_check_private_key(certificado->x509, certificado->chave) != 1) {
        ERR_clear_error();
        DefinirErroCertificado(ERRO_CERT_CHAVE_DIFERENTE);
        return -1;
    }
    ChavePrivada *c = (ChavePrivada *)calloc(1, sizeof *c);
    if (!c) {
        DefinirErroCertificado(ERRO_CERT_MEMORIA);
        return -1;
    }
    // The handle's own reference, given back by LiberarChavePrivada.
    EVP_PKEY_up_ref(certificado->chave);
    c->chave = certificado->chave;
    *chave = c;
    if (especificacao) {
        // An array, so that the strings behind the structure fit with the right alignment: with
        // 8-byte pointers it has 96 bytes, and 24 + 41 + 8 = 73 are needed. If the property cannot
        // be read, the key is reported as one for key exchange and the call still succeeds.
        InfoProvedorChave info[4];
        uint32_t tam = sizeof info;
        *especificacao = ObterPropriedadeCertificado(certificado, PROPRIEDADE_INFO_PROVEDOR_CHAVE, info,
                                                     &tam) == 0
                             ? info[0].especificacaoChave
                             : ESPECIFICACAO_TROCA_CHAVES;
    }
    return 0;
}

int LiberarChavePrivada(ChavePrivada *chave) {
    if (!chave) {
        DefinirErroCertificado(ERRO_CERT_PARAMETRO);
        return -1;
    }
    EVP_PKEY_free(chave->chave);
    free(chave);
    return 0;
}

// The key is lent, not given: it stays valid while the handle lives and the caller must not free
// it.
EVP_PKEY *ChaveDoProvedor(const ChavePrivada *chave) { return chave ? chave->chave : nullptr; }

int VerificarValidadeTempo(int64_t agora, const DadosCertificado *info) {
    if (agora == 0) agora = (int64_t)time(nullptr);
    // Both limits belong to the period: for 1000 to 2000, the times 1000 and 2000 give 0, 999
    // gives -1 and 2001 gives 1.
    if (agora < info->inicioValidade) return -1;
    if (agora > info->fimValidade) return 1;
    return 0;
}

uint32_t CodificarEmissorIdChave(const unsigned char *id, uint32_t tamanho, unsigned char *saida) {
    // Sizes are worked out from the inside, since each DER header depends on the length it
    // encloses. For a 20-byte identifier: 12 + 2 + 20 = 34, then 36, 38 and 40 in all, written as
    // 30 26 31 24 30 22, the OID, 04 14 and the identifier.
    size_t atributo = sizeof OidRdnIdChave + CabecalhoDer(0x04, tamanho, nullptr) + tamanho;
    size_t rdn = CabecalhoDer(0x30, atributo, nullptr) + atributo;
    size_t nome = CabecalhoDer(0x31, rdn, nullptr) + rdn;
    size_t total = CabecalhoDer(0x30, nome, nullptr) + nome;
    if (saida) {
        unsigned char *p = saida;
        p += CabecalhoDer(0x30, nome, p);
        p += CabecalhoDer(0x31, rdn, p);
        p += CabecalhoDer(0x30, atributo, p);
        memcpy(p, OidRdnIdChave, sizeof OidRdnIdChave);
        p += sizeof OidRdnIdChave;
        p += CabecalhoDer(0x04, tamanho, p);
        if (tamanho) memcpy(p, id, tamanho);
    }
    return (uint32_t)total;
}

int IdentificaCertificado(const DadosCertificado *assinante, const DadosCertificado *certificado) {
    if (!assinante || !certificado) return 0;
    ElementoDer id;
    // For this kind of issuer the key identifier alone decides, and the serial number is not
    // looked at.
    if (IdChaveDoEmissor(&assinante->emissor, &id)) {
        unsigned char proprio[EVP_MAX_MD_SIZE > 64 ? EVP_MAX_MD_SIZE : 64];
        uint32_t n = IdChaveDoCertificado(certificado, proprio, sizeof proprio);
        // A length of 0 means no identifier could be had, and must not match an empty one in the
        // issuer.
        return n > 0 && n == id.tamanho && memcmp(proprio, id.conteudo, n) == 0;
    }
    // Needless bytes stand at the end of the reversed numbers, so comparing the first na bytes is
    // enough. Equal lengths are required first, which keeps both memcmp calls inside their
    // buffers.
    uint32_t na = TamanhoInteiro(&assinante->numeroSerie), nc = TamanhoInteiro(&certificado->numeroSerie);
    return assinante->emissor.tamanho == certificado->emissor.tamanho && na == nc &&
           memcmp(assinante->emissor.bytes, certificado->emissor.bytes, assinante->emissor.tamanho) == 0 &&
           memcmp(assinante->numeroSerie.bytes, certificado->numeroSerie.bytes, na) == 0;
}
