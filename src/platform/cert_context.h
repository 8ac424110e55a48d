// Certificate contexts: one X.509 certificate as the callers read it (its
// encoded bytes and its decoded information), its properties, name
// strings, private key and validity period.
#ifndef VORMELIO_PLATFORM_CERT_CONTEXT_H
#define VORMELIO_PLATFORM_CERT_CONTEXT_H

#include <stdint.h>

#include "Vormelio.h"
#include "VormelioCert.h"
#include "platform/cert_services.h"

// Encoding type of certificates and messages (X.509 ASN.1 and PKCS #7 ASN.1).
#define CODIFICACAO_X509_ASN 0x00000001u
#define CODIFICACAO_PKCS7_ASN 0x00010000u

// Counted bytes.
typedef struct DadosBinarios {
    uint32_t tamanho;
    unsigned char *bytes;
} DadosBinarios;

// One extension of the certificate.
typedef struct ExtensaoCertificado {
    char *oid;                // dotted text, "2.5.29.17"
    int critica;
    DadosBinarios valor;      // encoded value (the contents of its OCTET STRING)
} ExtensaoCertificado;

// The decoded certificate information.
typedef struct DadosCertificado {
    int32_t versao;                  // 0 for v1 ... 2 for v3
    DadosBinarios numeroSerie;       // the INTEGER's content bytes, least significant first
    DadosBinarios emissor;           // encoded issuer Name
    DadosBinarios titular;           // encoded subject Name
    DadosBinarios chavePublica;      // encoded SubjectPublicKeyInfo
    int64_t inicioValidade;          // seconds since 1970-01-01 00:00 UTC
    int64_t fimValidade;
    uint32_t quantidadeExtensoes;
    ExtensaoCertificado *extensoes;
} DadosCertificado;

struct x509_st;
struct evp_pkey_st;

struct ContextoCertificado {
    uint32_t tipoCodificacao;        // CODIFICACAO_X509_ASN | CODIFICACAO_PKCS7_ASN
    unsigned char *bytesCodificados; // the certificate's DER bytes as its store holds them
    uint32_t tamanhoCodificado;
    DadosCertificado *info;
    // Kept by the platform layer: the parsed certificate and, when the
    // store entry has one, its private key.
    struct x509_st *x509;
    struct evp_pkey_st *chave;
};

// Properties (CertGetCertificateContextProperty).
#define PROPRIEDADE_INFO_PROVEDOR_CHAVE 2   // key-provider information, when there is a private key
#define PROPRIEDADE_HASH_SHA1 3             // SHA-1 of the encoded bytes, 20 bytes

// Key specifications of the key-provider information.
#define ESPECIFICACAO_TROCA_CHAVES 1        // a key that signs and enciphers
#define ESPECIFICACAO_ASSINATURA 2          // a signature-only key

typedef struct InfoProvedorChave {
    char *nomeContainer;                    // the store entry holding the key
    char *nomeProvedor;
    uint32_t tipoProvedor;
    uint32_t especificacaoChave;
} InfoProvedorChave;

// Name strings (CertGetNameStringA).
#define NOME_RDN 2                // the whole name as text, by tipoTexto
#define NOME_EXIBICAO_SIMPLES 4   // one display name: CN, OU, O, e-mail ...
// String types of NOME_RDN.
#define TEXTO_NOME_SIMPLES 1      // values only: "BR, ICP-Brasil, Fulano"
#define TEXTO_NOME_OID 2          // numeric attribute names: "2.5.4.6=BR, 2.5.4.3=Fulano"
#define TEXTO_NOME_X500 3         // short attribute names: "C=BR, CN=Fulano"

// A handle of a private key of a certificate.
typedef struct ChavePrivada ChavePrivada;

#ifdef __cplusplus
extern "C" {
#endif
VORMELIO_CERT_SERVICOS_INICIO

// A context of its own for the certificate these bytes encode: the bytes
// are kept as given (BER that is not DER included), the key referenced,
// not taken (it may be NULL). NULL when the bytes are not one certificate.
ContextoCertificado *CriarContextoDeBytes(const unsigned char *bytes, uint32_t tamanho, struct evp_pkey_st *chave);

// Reads a property: with dados NULL only its size; ERRO_CERT_MAIS_DADOS when
// *tamanho is too small (the size needed written back). 0 or -1.
int ObterPropriedadeCertificado(PCCERT_CONTEXT certificado, uint32_t propriedade, void *dados,
                                uint32_t *tamanho);

// Writes the name, cut to fit, with its NUL: the number of characters
// written, NUL included; 1 (an empty text) when the certificate has no such
// name. tipoTexto: for NOME_RDN (0 counts as TEXTO_NOME_SIMPLES).
uint32_t ObterNomeCertificado(PCCERT_CONTEXT certificado, uint32_t tipo, uint32_t tipoTexto,
                              char *saida, uint32_t tamanho);

// The certificate's private key and the kind of key it is: 0 or -1.
int AdquirirChavePrivada(PCCERT_CONTEXT certificado, ChavePrivada **chave,
                         uint32_t *especificacao);
int LiberarChavePrivada(ChavePrivada *chave);
// The key held by a handle (for the signed-message services).
struct evp_pkey_st *ChaveDoProvedor(const ChavePrivada *chave);

// -1 before the start of validity, 1 after its end, 0 within, at time agora
// (seconds since 1970; 0 for the current time).
int VerificarValidadeTempo(int64_t agora, const DadosCertificado *info);

// 1 when the signer's identifier names the certificate: the same issuer
// and serial number (compared as integers, needless leading bytes aside),
// or, for a signer identified by a subject key identifier (its issuer
// written by CodificarEmissorIdChave), the certificate's key identifier
// (its subject key identifier extension, else the SHA-1 of its encoded
// public key information).
int IdentificaCertificado(const DadosCertificado *assinante, const DadosCertificado *certificado);
// Writes (when saida is not NULL) the issuer that stands for a signer
// identified by a subject key identifier; its length.
uint32_t CodificarEmissorIdChave(const unsigned char *id, uint32_t tamanho, unsigned char *saida);

VORMELIO_CERT_SERVICOS_FIM
#ifdef __cplusplus
}
#endif

#endif
