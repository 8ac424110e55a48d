// Detached PKCS #7 signed messages on OpenSSL: encoding with the content
// streamed through a digest, decoding (as CMS, so that signers identified
// by a subject key identifier are read too) with the detached content
// streamed after the encoded message.
#include "platform/signed_message.h"

#include <openssl/cms.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/objects.h>
#include <openssl/pkcs7.h>
#include <openssl/x509.h>
#include <limits.h>
#include <stdlib.h>
#include <string.h>

#include "platform/cert_der.h"
#include "platform/cert_error.h"
#include "platform/cert_openssl.h"

namespace {

// The states a message passes through, in this order and never backwards. An encoder starts at
// RecebendoConteudo. A decoder starts at AguardandoMensagem and needs two final updates: the first
// closes the encoded message, the second closes the detached content. For example, a message
// followed by content in two parts is fed with final set to 1, 0 and 1.
enum Estado {
    // Has to stay the first enumerator: a decoder comes zeroed from calloc and relies on 0 meaning
    // this state.
    AguardandoMensagem,   // decoding: the encoded message has not come yet
    RecebendoConteudo,    // encoding or decoding: content is being fed
    Concluida,            // the final update has been taken
};

// A running digest of the detached content for one signer. hash and tamanho are filled by the
// final update and mean nothing before the state is Concluida.
struct Resumo {
    EVP_MD_CTX *ctx;
    unsigned char hash[EVP_MAX_MD_SIZE];
    unsigned int tamanho;
};

}  // namespace

// One structure serves both directions, and codificar tells which fields are in use. It is
// allocated zeroed, so the fields of the other direction stay NULL and FecharMensagem can release
// a message at any stage, even half built.
struct MensagemCripto {
    int codificar;
    Estado estado;
    PKCS7 *p7;                 // encoding: the message being signed
    CMS_ContentInfo *cms;      // decoding: the message decoded
    BIO *bio;                  // encoding: the digest chain the content goes through
    DadosBinarios certificados;  // encoding: the certificates carried, their bytes one after the other
    // Memory from malloc in both directions. A decoder drops it once the message is decoded, while
    // an encoder fills it only at the final update.
    unsigned char *bytes;      // encoding: the encoded message; decoding: the message as it comes
    uint32_t tamanho;
    uint32_t capacidade;
    // Indexed like the signer infos of cms: position i holds the digest for signer i, and both
    // reading and verifying depend on that match.
    Resumo *resumos;           // decoding: one per signer
    int quantidadeResumos;
};

namespace {

// Records the error and returns the -1 that the int functions here report, so a failure path fits
// in one return.
int Falhar(uint32_t codigo) {
    DefinirErroCertificado(codigo);
    return -1;
}

// The 1 passed to OBJ_txt2obj admits dotted numbers only: "1.2.840.113549.2.5" is resolved, a name
// such as "MD5" is not. A NULL or unknown identifier gives NULL. The digest does not belong to the
// object, so it outlives the release of obj.
const EVP_MD *ResumoDoOid(const char *oid) {
    ASN1_OBJECT *obj = oid ? OBJ_txt2obj(oid, 1) : nullptr;
    const EVP_MD *md = obj ? EVP_get_digestbyobj(obj) : nullptr;
    ASN1_OBJECT_free(obj);
    return md;
}

// Finds the certificate whose issuer and serial number match the signer. The caller receives a
// reference of its own and must free it; NULL means that none matched.
X509 *CertificadoDoAssinante(const InfoMensagemAssinada *info, const DadosCertificado *assinante) {
    for (uint32_t i = 0; i < info->quantidadeCertificados; i++) {
        PCCERT_CONTEXT ctx = CriarContextoCertificado(info->certificados[i].bytes, (int)info->certificados[i].tamanho);
        if (!ctx) {
            // An unreadable certificate is passed over in this search, and its OpenSSL errors are
            // dropped so that they do not colour a later failure. JuntarCertificados still refuses
            // the whole list because of it.
            ERR_clear_error();
            continue;
        }
        X509 *x509 = nullptr;
        if (IdentificaCertificado(assinante, ctx->info)) {
            x509 = ctx->x509;
            // The reference has to be taken before the context is released, or the certificate
            // could go away with it.
            X509_up_ref(x509);
        }
        LiberarContextoCertificado(ctx);
        if (x509) return x509;
    }
    return nullptr;
}

// The detached signed message without its signature value and without
// certificates: the signer's information.
PKCS7 *MontarMensagem(const InfoMensagemAssinada *info, EVP_PKEY **chave) {
    // Exactly one signer is supported. *chave is assigned inside this test, after the pointers
    // leading to it have been checked, and neither caller frees the key it receives.
    if (!info || info->quantidadeAssinantes != 1 || !info->assinantes || !info->assinantes[0].infoCertificado ||
        !(*chave = ChaveDoProvedor(info->assinantes[0].chave))) {
        DefinirErroCertificado(ERRO_CERT_PARAMETRO);
        return nullptr;
    }
    const InfoAssinanteCodificacao *a = &info->assinantes[0];
    const EVP_MD *md = ResumoDoOid(a->oidHash);
    if (!md) {
        DefinirErroCertificado(ERRO_CERT_ALGORITMO);
        return nullptr;
    }
    X509 *assinante = CertificadoDoAssinante(info, a->infoCertificado);
    if (!assinante) {
        DefinirErroCertificado(ERRO_CERT_SEM_ASSINANTE);
        return nullptr;
    }
    // PARTIAL leaves the message unsigned until PKCS7_dataFinal runs. NOATTR makes the signature
    // cover the content digest directly. NOCERTS keeps the certificates field out, which
    // CodificarComCertificados relies on when it inserts its own. BINARY prevents text conversion
    // of the content.
    const int opcoes = PKCS7_DETACHED | PKCS7_BINARY | PKCS7_NOATTR | PKCS7_NOCERTS | PKCS7_PARTIAL;
    PKCS7 *p7 = PKCS7_sign(nullptr, nullptr, nullptr, nullptr, opcoes);
    bool ok = p7 && PKCS7_sign_add_signer(p7, assinante, *chave, md, opcoes) != nullptr;
    ok = ok && PKCS7_set_detached(p7, 1);
    // Released on success and on failure alike: the certificate was needed only to give the signer
    // its issuer, serial number and key type.
    X509_free(assinante);
    if (!ok) {
        DefinirErroOpenSSL(ERRO_CERT_PARAMETRO);
        PKCS7_free(p7);
        return nullptr;
    }
    return p7;
}

// The certificates to carry, each exactly as its bytes stand, one after
// the other (OpenSSL would write its own encoding of them): false when one
// is not a certificate.
bool JuntarCertificados(const InfoMensagemAssinada *info, DadosBinarios *saida) {
    // The first pass checks each certificate and adds up the sizes, so the second can copy into a
    // single block without further checks.
    size_t total = 0;
    for (uint32_t i = 0; i < info->quantidadeCertificados; i++) {
        PCCERT_CONTEXT ctx = CriarContextoCertificado(info->certificados[i].bytes, (int)info->certificados[i].tamanho);
        if (!ctx) return false;
        LiberarContextoCertificado(ctx);
        total += info->certificados[i].tamanho;
    }
    // An empty list still allocates one byte, so that a NULL block always means failure. The limit
    // of INT_MAX keeps the total within the 32-bit size field.
    if (total > (size_t)INT_MAX || !(saida->bytes = (unsigned char *)malloc(total ? total : 1))) {
        DefinirErroCertificado(ERRO_CERT_MEMORIA);
        return false;
    }
    saida->tamanho = 0;
    for (uint32_t i = 0; i < info->quantidadeCertificados; i++) {
        memcpy(saida->bytes + saida->tamanho, info->certificados[i].bytes, info->certificados[i].tamanho);
        saida->tamanho += info->certificados[i].tamanho;
    }
    return true;
}

// The encoded message of a PKCS7 without certificates, with the
// certificates put into its SignedData's certificates field (after the
// contentInfo): a block of its own (free it) and its size, or NULL.
unsigned char *CodificarComCertificados(PKCS7 *p7, const DadosBinarios *certificados, uint32_t *tamanho) {
    unsigned char *der = nullptr;
    int n = i2d_PKCS7(p7, &der);
    if (n <= 0) {
        DefinirErroOpenSSL(ERRO_CERT_CODIFICACAO);
        return nullptr;
    }
    const unsigned char *fim = der + n;
    ElementoDer externo, tipo, explicito, dados, versao, algoritmos, conteudo;
    // Walks down the encoding: the outer sequence, its content type, the explicit [0] wrapper, the
    // SignedData sequence, then its version, digest algorithms and contentInfo. Going to conteudo
    // enters an element and going to proximo steps over it. The new field belongs right after the
    // last one read.
    bool ok = LerElementoDer(der, fim, &externo) == 0 && LerElementoDer(externo.conteudo, fim, &tipo) == 0 &&
              LerElementoDer(tipo.proximo, fim, &explicito) == 0 &&
              LerElementoDer(explicito.conteudo, fim, &dados) == 0 &&
              LerElementoDer(dados.conteudo, fim, &versao) == 0 &&
              LerElementoDer(versao.proximo, fim, &algoritmos) == 0 &&
              LerElementoDer(algoritmos.proximo, fim, &conteudo) == 0;
    unsigned char *saida = nullptr;
    if (ok) {
        // Lengths are worked out from the inside outwards, because each header's size depends on
        // the length it announces. With 1000 bytes of certificates and a SignedData of 300, campo
        // is 4 + 1000 = 1004, interior 1304 and sequencia 1308. An 11-byte content type then gives
        // externoInterior 11 + 4 + 1308 = 1323 and total 1327. Without certificates the field is
        // left out altogether.
        size_t campo = certificados->tamanho ? CabecalhoDer(0xA0, certificados->tamanho, nullptr) + certificados->tamanho : 0;
        size_t interior = dados.tamanho + campo;
        size_t sequencia = CabecalhoDer(0x30, interior, nullptr) + interior;
        size_t externoInterior =
            (size_t)(tipo.proximo - externo.conteudo) + CabecalhoDer(0xA0, sequencia, nullptr) + sequencia;
        size_t total = CabecalhoDer(0x30, externoInterior, nullptr) + externoInterior;
        ok = total <= (size_t)INT_MAX && (saida = (unsigned char *)malloc(total)) != nullptr;
        if (ok) {
            // The writing below must follow the same order and the same lengths as the sums above,
            // since the block has exactly total bytes.
            unsigned char *p = saida;
            p += CabecalhoDer(0x30, externoInterior, p);
            memcpy(p, externo.conteudo, (size_t)(tipo.proximo - externo.conteudo));  // the content type
            p += tipo.proximo - externo.conteudo;
            p += CabecalhoDer(0xA0, sequencia, p);
            p += CabecalhoDer(0x30, interior, p);
            memcpy(p, dados.conteudo, (size_t)(conteudo.proximo - dados.conteudo));  // version to contentInfo
            p += conteudo.proximo - dados.conteudo;
            if (certificados->tamanho) {
                p += CabecalhoDer(0xA0, certificados->tamanho, p);
                memcpy(p, certificados->bytes, certificados->tamanho);
                p += certificados->tamanho;
            }
            // The message was built without certificates, so what follows the contentInfo can be
            // copied unchanged behind the new field.
            memcpy(p, conteudo.proximo, (size_t)(dados.proximo - conteudo.proximo));  // the signer infos
            *tamanho = (uint32_t)total;
        } else {
            DefinirErroCertificado(ERRO_CERT_MEMORIA);
        }
    } else {
        DefinirErroCertificado(ERRO_CERT_CODIFICACAO);
    }
    // der was allocated by OpenSSL and goes back through OPENSSL_free, while saida comes from
    // malloc and is released with free.
    OPENSSL_free(der);
    return saida;
}

// Appends a piece of the encoded message to the growing buffer. On failure the buffer and its size
// remain as they were, still owned by the message.
bool Acrescentar(MensagemCripto *m, const unsigned char *bytes, uint32_t quantidade) {
    // Nothing to add may come with a NULL pointer, which must not reach memcpy.
    if (quantidade == 0) return true;
    // The first test keeps the 32-bit sum from wrapping; the second keeps the size within what a
    // long can hold.
    if (quantidade > UINT32_MAX - m->tamanho || m->tamanho + quantidade > (uint32_t)LONG_MAX) return false;
    if (m->tamanho + quantidade > m->capacidade) {
        // Doubles from 4096 until the data fits: 10000 bytes go through 8192 to 16384. Above half
        // of the 32-bit range the capacity jumps to UINT32_MAX, because doubling would wrap to a
        // small number and the loop would not end.
        uint32_t nova = m->capacidade ? m->capacidade : 4096;
        while (nova < m->tamanho + quantidade) nova = nova > UINT32_MAX / 2 ? UINT32_MAX : nova * 2;
        unsigned char *p = (unsigned char *)realloc(m->bytes, nova);
        if (!p) return false;
        m->bytes = p;
        m->capacidade = nova;
    }
    memcpy(m->bytes + m->tamanho, bytes, quantidade);
    m->tamanho += quantidade;
    return true;
}

// Maps the content type to the MSG_ constants. A type outside this list gives 0, which
// DecodificarMensagem turns into an error, so a decoded message has a known type.
int TipoMensagem(const CMS_ContentInfo *cms) {
    switch (OBJ_obj2nid(CMS_get0_type(cms))) {
    case NID_pkcs7_data: return MSG_DADOS;
    case NID_pkcs7_signed: return MSG_ASSINADA;
    case NID_pkcs7_enveloped: return MSG_ENVELOPADA;
    case NID_pkcs7_signedAndEnveloped: return MSG_ASSINADA_ENVELOPADA;
    case NID_pkcs7_digest: return MSG_RESUMO;
    case NID_pkcs7_encrypted: return MSG_CIFRADA;
    default: return 0;
    }
}

// Gives the digest the signer info names, or NULL when OpenSSL does not know it. The algorithm
// still belongs to the signer info and is not freed.
const EVP_MD *ResumoDoAssinante(CMS_SignerInfo *si) {
    X509_ALGOR *algoritmo = nullptr;
    CMS_SignerInfo_get0_algs(si, nullptr, nullptr, &algoritmo, nullptr);
    return algoritmo ? EVP_get_digestbyobj(algoritmo->algorithm) : nullptr;
}

// Decodes the encoded message that has come and prepares the digests of its signers.
int DecodificarMensagem(MensagemCripto *m) {
    // A certificate carried exactly as its store holds it may be BER.
    CMS_ContentInfo *cms = LerBerOuDer(m->bytes, m->tamanho, d2i_CMS_ContentInfo, CMS_ContentInfo_free);
    if (!cms) {
        DefinirErroOpenSSL(ERRO_CERT_CODIFICACAO);
        return -1;
    }
    ERR_clear_error();
    if (TipoMensagem(cms) == 0) {
        CMS_ContentInfo_free(cms);
        return Falhar(ERRO_CERT_TIPO_MENSAGEM);
    }
    if (TipoMensagem(cms) == MSG_ASSINADA) {
        STACK_OF(CMS_SignerInfo) *assinantes = CMS_get0_SignerInfos(cms);
        int n = sk_CMS_SignerInfo_num(assinantes);
        // A signed message may have no signers, for example one that only carries certificates. It
        // still gets one element, so that NULL means lack of memory.
        m->resumos = (Resumo *)calloc(n > 0 ? (size_t)n : 1, sizeof *m->resumos);
        if (!m->resumos) {
            CMS_ContentInfo_free(cms);
            return Falhar(ERRO_CERT_MEMORIA);
        }
        // Set before the contexts are created: if one fails, FecharMensagem walks the whole array
        // and meets NULL in the places not reached.
        m->quantidadeResumos = n > 0 ? n : 0;
        for (int i = 0; i < m->quantidadeResumos; i++) {
            const EVP_MD *md = ResumoDoAssinante(sk_CMS_SignerInfo_value(assinantes, i));
            if (!md) {
                CMS_ContentInfo_free(cms);
                return Falhar(ERRO_CERT_ALGORITMO);
            }
            m->resumos[i].ctx = EVP_MD_CTX_new();
            if (!m->resumos[i].ctx || !EVP_DigestInit_ex(m->resumos[i].ctx, md, nullptr)) {
                CMS_ContentInfo_free(cms);
                DefinirErroOpenSSL(ERRO_CERT_ALGORITMO);
                return -1;
            }
        }
    }
    // From here on the message owns cms; the failure paths above free it themselves. The raw bytes
    // are no longer needed, as the decoded structure has its own copies.
    m->cms = cms;
    free(m->bytes);
    m->bytes = nullptr;
    m->tamanho = m->capacidade = 0;
    // Only success moves the state on. A message that is not signed has no digests, so content fed
    // to it is accepted and ignored.
    m->estado = RecebendoConteudo;
    return 0;
}

// Pushes content through the digest chain and, on the final update, signs and encodes. A final
// update with no bytes is valid and signs what has been fed so far.
int AtualizarCodificacao(MensagemCripto *m, const unsigned char *bytes, uint32_t quantidade, int final) {
    if (m->estado != RecebendoConteudo) return Falhar(ERRO_CERT_MENSAGEM);
    while (quantidade > 0) {
        // BIO_write takes an int, so larger amounts go in pieces, and the loop continues from
        // however many bytes it accepted.
        int parte = quantidade > (uint32_t)INT_MAX ? INT_MAX : (int)quantidade;
        int n = BIO_write(m->bio, bytes, parte);
        if (n <= 0) {
            DefinirErroOpenSSL(ERRO_CERT_MENSAGEM);
            return -1;
        }
        bytes += n;
        quantidade -= (uint32_t)n;
    }
    if (!final) return 0;
    (void)BIO_flush(m->bio);
    // Takes the digest out of the chain and writes the signature into the signer info, so it must
    // come before the encoding and before the chain is freed.
    if (!PKCS7_dataFinal(m->p7, m->bio)) {
        DefinirErroOpenSSL(ERRO_CERT_ASSINATURA);
        return -1;
    }
    uint32_t n = 0;
    if (!(m->bytes = CodificarComCertificados(m->p7, &m->certificados, &n))) return -1;
    m->tamanho = m->capacidade = n;
    BIO_free_all(m->bio);
    // Cleared so that FecharMensagem does not free the chain a second time.
    m->bio = nullptr;
    m->estado = Concluida;
    return 0;
}

// What the bytes mean depends on the state: the encoded message first, the detached content
// afterwards. Once the content has been closed, further updates are refused.
int AtualizarDecodificacao(MensagemCripto *m, const unsigned char *bytes, uint32_t quantidade, int final) {
    if (m->estado == AguardandoMensagem) {
        if (!Acrescentar(m, bytes, quantidade)) return Falhar(ERRO_CERT_MEMORIA);
        // The encoded message may arrive in several updates; it is decoded only when its last
        // piece is in.
        return final ? DecodificarMensagem(m) : 0;
    }
    if (m->estado != RecebendoConteudo) return Falhar(ERRO_CERT_MENSAGEM);
    // Signers may use different digest algorithms, so the same content goes through one context
    // for each of them.
    for (int i = 0; i < m->quantidadeResumos; i++)
        if (quantidade && !EVP_DigestUpdate(m->resumos[i].ctx, bytes, quantidade)) {
            DefinirErroOpenSSL(ERRO_CERT_MENSAGEM);
            return -1;
        }
    if (final) {
        for (int i = 0; i < m->quantidadeResumos; i++)
            if (!EVP_DigestFinal_ex(m->resumos[i].ctx, m->resumos[i].hash, &m->resumos[i].tamanho)) {
                DefinirErroOpenSSL(ERRO_CERT_MENSAGEM);
                return -1;
            }
        m->estado = Concluida;
    }
    return 0;
}

// Copies a parameter's value out, or gives its size.
int Entregar(const void *valor, uint32_t tamanhoValor, void *dados, uint32_t *tamanho) {
    // The result has three cases: 0 means there is room and the value is copied, 1 means only the
    // size was asked for, and a negative value is a failure.
    int espaco = ConferirEspacoCertificado(dados, tamanho, tamanhoValor);
    if (espaco != 0) return espaco < 0 ? -1 : 0;
    if (tamanhoValor) memcpy(dados, valor, tamanhoValor);
    return 0;
}

// Gives the signer at this position, or NULL past the end, which also serves as the stop condition
// when searching. The signer belongs to cms and lives only as long as the message.
CMS_SignerInfo *Assinante(MensagemCripto *m, uint32_t indice) {
    STACK_OF(CMS_SignerInfo) *assinantes = CMS_get0_SignerInfos(m->cms);
    int n = sk_CMS_SignerInfo_num(assinantes);
    // OpenSSL reports -1 elements for a missing stack; treating it as 0 keeps the cast from
    // turning it into a huge limit.
    if (indice >= (uint32_t)(n > 0 ? n : 0)) return nullptr;
    return sk_CMS_SignerInfo_value(assinantes, (int)indice);
}

// The signer's identifier as a certificate information laid out in one
// block: the structure, the serial bytes, the issuer bytes. A signer
// identified by a subject key identifier gets the issuer that stands for
// it and the serial number 0.
int EntregarInfoAssinante(CMS_SignerInfo *si, void *dados, uint32_t *tamanho) {
    // These must start as NULL: OpenSSL fills either the key identifier or the issuer and serial
    // number, and the choice below depends on which one stayed NULL.
    ASN1_OCTET_STRING *idChave = nullptr;
    X509_NAME *nomeEmissor = nullptr;
    ASN1_INTEGER *numero = nullptr;
    if (CMS_SignerInfo_get0_signer_id(si, &idChave, &nomeEmissor, &numero) != 1) {
        DefinirErroOpenSSL(ERRO_CERT_CODIFICACAO);
        return -1;
    }
    unsigned char *emissor = nullptr, *serie = nullptr;
    int te = 0, ts = 0;
    uint32_t ns = 0, inicio = 0;
    bool ok;
    if (idChave) {
        int n = ASN1_STRING_length(idChave);
        // Called first without a buffer for the length, then again to write into a block of that
        // size.
        te = n >= 0 ? (int)CodificarEmissorIdChave(ASN1_STRING_get0_data(idChave), (uint32_t)n, nullptr) : 0;
        emissor = te > 0 ? (unsigned char *)OPENSSL_malloc((size_t)te) : nullptr;
        if (emissor) CodificarEmissorIdChave(ASN1_STRING_get0_data(idChave), (uint32_t)n, emissor);
        // The DER of the integer 0, so that both kinds of signer go through the same serial number
        // handling below.
        static const unsigned char zero[] = {0x02, 0x01, 0x00};
        serie = (unsigned char *)OPENSSL_memdup(zero, sizeof zero);
        ts = (int)sizeof zero;
        ok = emissor && serie;
    } else {
        te = nomeEmissor ? i2d_X509_NAME(nomeEmissor, &emissor) : -1;
        ts = numero ? i2d_ASN1_INTEGER(numero, &serie) : -1;
        ok = te > 0 && ts >= 2;
    }
    if (ok) {
        // Skips the tag and length of the encoded integer. A length byte with the high bit set
        // says in its low seven bits how many more length bytes follow.
        inicio = 2;
        if (serie[1] & 0x80) inicio += serie[1] & 0x7F;
        ns = (uint32_t)ts > inicio ? (uint32_t)ts - inicio : 0;
    }
    int resultado = -1;
    if (ok) {
        // Rounds the structure's size up to a multiple of 16, where the serial bytes begin; a size
        // of 100 would become 112.
        const uint32_t cabeca = (uint32_t)((sizeof(DadosCertificado) + 15) / 16 * 16);
        uint32_t necessario = cabeca + ns + (uint32_t)te;
        int espaco = ConferirEspacoCertificado(dados, tamanho, necessario);
        if (espaco == 1) {
            resultado = 0;
        } else if (espaco == 0) {
            DadosCertificado *info = (DadosCertificado *)dados;
            memset(info, 0, sizeof *info);
            info->numeroSerie.bytes = (unsigned char *)dados + cabeca;
            info->numeroSerie.tamanho = ns;
            // DER puts the most significant byte first, and the certificate information keeps it
            // last. The encoding 02 03 01 02 03 is therefore stored as 03 02 01.
            for (uint32_t i = 0; i < ns; i++) info->numeroSerie.bytes[i] = serie[(uint32_t)ts - 1 - i];
            info->emissor.bytes = info->numeroSerie.bytes + ns;
            info->emissor.tamanho = (uint32_t)te;
            memcpy(info->emissor.bytes, emissor, (size_t)te);
            resultado = 0;
        }
    } else {
        DefinirErroOpenSSL(ERRO_CERT_CODIFICACAO);
    }
    OPENSSL_free(emissor);
    OPENSSL_free(serie);
    return resultado;
}

// Lays out the signer's identifier in a local area and compares issuer and serial number with
// info. The pointers in the structure lead into that same area, so nothing of it may outlive the
// call. An identifier that cannot be laid out there counts as no match.
bool MesmoAssinante(CMS_SignerInfo *si, const DadosCertificado *info) {
    alignas(16) unsigned char area[2048];
    uint32_t tam = sizeof area;
    return EntregarInfoAssinante(si, area, &tam) == 0 && IdentificaCertificado((DadosCertificado *)area, info);
}

// The DER of the signed attributes as the signature covers them (a SET OF,
// in the order they came).
int AtributosAssinados(CMS_SignerInfo *si, unsigned char **der) {
    STACK_OF(X509_ATTRIBUTE) *atributos = sk_X509_ATTRIBUTE_new_null();
    int n = CMS_signed_get_attr_count(si);
    bool ok = atributos != nullptr;
    for (int i = 0; ok && i < n; i++) ok = sk_X509_ATTRIBUTE_push(atributos, CMS_signed_get_attr(si, i)) > 0;
    // The message stores the attributes under a context tag, but the signature is computed over
    // them with the SET OF tag. That is why they are encoded again instead of being taken as they
    // stand. PKCS7_ATTR_VERIFY gives that tag without sorting them.
    int tamanho = ok ? ASN1_item_i2d((ASN1_VALUE *)atributos, der, ASN1_ITEM_rptr(PKCS7_ATTR_VERIFY)) : -1;
    sk_X509_ATTRIBUTE_free(atributos);  // the attributes stay the signer's
    return tamanho;
}

}  // namespace

// Builds the real message with a placeholder signature and measures it, so the result follows the
// same encoding path as the message itself.
uint32_t CalcularTamanhoMensagemAssinada(const InfoMensagemAssinada *info, uint32_t tamanhoConteudo) {
    ERR_clear_error();  // the last error reflects this call only
    (void)tamanhoConteudo;  // detached: the content is not carried
    EVP_PKEY *chave = nullptr;
    PKCS7 *p7 = MontarMensagem(info, &chave);
    if (!p7) return 0;
    DadosBinarios certificados = {0, nullptr};
    // The signature value is at most the key's size.
    int tamAssinatura = EVP_PKEY_get_size(chave);
    // Zeros of the greatest length the key can produce stand in for the signature: 256 bytes for a
    // 2048-bit RSA key. Signature types of varying length may come out shorter, which makes the
    // result an upper bound.
    unsigned char *zeros = tamAssinatura > 0 ? (unsigned char *)calloc(1, (size_t)tamAssinatura) : nullptr;
    PKCS7_SIGNER_INFO *si = sk_PKCS7_SIGNER_INFO_value(PKCS7_get_signer_info(p7), 0);
    uint32_t n = 0;
    if (!zeros || !si || !ASN1_OCTET_STRING_set(si->enc_digest, zeros, tamAssinatura)) {
        DefinirErroOpenSSL(ERRO_CERT_PARAMETRO);
    } else if (JuntarCertificados(info, &certificados)) {
        unsigned char *der = CodificarComCertificados(p7, &certificados, &n);
        if (!der) n = 0;
        free(der);
    }
    free(certificados.bytes);
    free(zeros);
    PKCS7_free(p7);
    return n;
}

// The certificates are copied here and no pointer to info is kept, so the caller's structure need
// not outlive the call.
MensagemCripto *AbrirMensagemParaCodificar(const InfoMensagemAssinada *info) {
    if (GarantirOpenSSL() != 0) return nullptr;
    ERR_clear_error();  // the last error reflects this call only
    EVP_PKEY *chave = nullptr;
    PKCS7 *p7 = MontarMensagem(info, &chave);
    if (!p7) return nullptr;
    MensagemCripto *m = (MensagemCripto *)calloc(1, sizeof *m);
    if (!m) {
        PKCS7_free(p7);
        DefinirErroCertificado(ERRO_CERT_MEMORIA);
        return nullptr;
    }
    m->codificar = 1;
    // The message takes ownership of p7 before the next step that can fail, so from here on
    // FecharMensagem alone cleans up.
    m->p7 = p7;
    if (!JuntarCertificados(info, &m->certificados)) {
        FecharMensagem(m);
        return nullptr;
    }
    // Detached: the chain ends in a null sink, so the content is only digested.
    m->bio = PKCS7_dataInit(p7, nullptr);
    if (!m->bio) {
        DefinirErroOpenSSL(ERRO_CERT_MENSAGEM);
        FecharMensagem(m);
        return nullptr;
    }
    m->estado = RecebendoConteudo;
    return m;
}

// The zeroed structure is already a decoder: codificar is 0 and the state is AguardandoMensagem.
MensagemCripto *AbrirMensagemParaDecodificar(void) {
    if (GarantirOpenSSL() != 0) return nullptr;
    MensagemCripto *m = (MensagemCripto *)calloc(1, sizeof *m);
    if (!m) DefinirErroCertificado(ERRO_CERT_MEMORIA);
    return m;
}

int AtualizarMensagem(MensagemCripto *mensagem, const unsigned char *bytes, uint32_t quantidade, int final) {
    ERR_clear_error();  // the last error reflects this call only
    // NULL bytes are accepted when the quantity is 0, which lets a caller send the final update
    // without data.
    if (!mensagem || (!bytes && quantidade)) return Falhar(ERRO_CERT_PARAMETRO);
    return mensagem->codificar ? AtualizarCodificacao(mensagem, bytes, quantidade, final)
                               : AtualizarDecodificacao(mensagem, bytes, quantidade, final);
}

int ObterParametroMensagem(MensagemCripto *mensagem, uint32_t parametro, uint32_t indice, void *dados,
                           uint32_t *tamanho) {
    if (!mensagem || !tamanho) return Falhar(ERRO_CERT_PARAMETRO);
    if (mensagem->codificar) {
        // An encoder offers a single parameter, the encoded message, and only after the final
        // update has produced it.
        if (parametro != PARAM_MSG_CONTEUDO) return Falhar(ERRO_CERT_PARAMETRO);
        if (mensagem->estado != Concluida) return Falhar(ERRO_CERT_MENSAGEM);
        return Entregar(mensagem->bytes, mensagem->tamanho, dados, tamanho);
    }
    // Type, carried content and signer information can be read as soon as the message is decoded;
    // the computed digest has to wait for the end of the content.
    if (mensagem->estado == AguardandoMensagem) return Falhar(ERRO_CERT_MENSAGEM);
    CMS_ContentInfo *cms = mensagem->cms;
    int tipo = TipoMensagem(cms);
    switch (parametro) {
    case PARAM_MSG_TIPO: {
        uint32_t t = (uint32_t)tipo;
        return Entregar(&t, sizeof t, dados, tamanho);
    }
    case PARAM_MSG_CONTEUDO: {
        // Data, or signed data whose inner content is data: the bytes it carries.
        if (tipo != MSG_DADOS && tipo != MSG_ASSINADA) return Falhar(ERRO_CERT_TIPO_MENSAGEM);
        ASN1_OCTET_STRING **conteudo = nullptr;
        if (tipo == MSG_DADOS || OBJ_obj2nid(CMS_get0_eContentType(cms)) == NID_pkcs7_data)
            conteudo = CMS_get0_content(cms);
        // A detached message carries no content, which is reported as a value of size 0 and not as
        // an error.
        if (!conteudo || !*conteudo) return Entregar(nullptr, 0, dados, tamanho);
        return Entregar(ASN1_STRING_get0_data(*conteudo), (uint32_t)ASN1_STRING_length(*conteudo), dados, tamanho);
    }
    case PARAM_MSG_HASH_CALCULADO:
        if (tipo != MSG_ASSINADA) return Falhar(ERRO_CERT_TIPO_MENSAGEM);
        // The digests are written by the final update, so until then there is no value to give.
        if (mensagem->estado != Concluida) return Falhar(ERRO_CERT_MENSAGEM);
        if (indice >= (uint32_t)mensagem->quantidadeResumos) return Falhar(ERRO_CERT_INDICE);
        return Entregar(mensagem->resumos[indice].hash, mensagem->resumos[indice].tamanho, dados, tamanho);
    case PARAM_MSG_INFO_CERT_ASSINANTE: {
        if (tipo != MSG_ASSINADA) return Falhar(ERRO_CERT_TIPO_MENSAGEM);
        CMS_SignerInfo *si = Assinante(mensagem, indice);
        if (!si) return Falhar(ERRO_CERT_INDICE);
        return EntregarInfoAssinante(si, dados, tamanho);
    }
    default:
        return Falhar(ERRO_CERT_PARAMETRO);
    }
}

// Finds the signer by issuer and serial number, then checks the signature against the digests
// gathered while the content was fed. A return of 0 says that the caller's public key matches the
// signature; whether the certificate itself is valid is not examined here.
int VerificarAssinaturaMensagem(MensagemCripto *mensagem, const DadosCertificado *infoAssinante) {
    ERR_clear_error();  // the last error reflects this call only
    if (!mensagem || !infoAssinante || mensagem->codificar) return Falhar(ERRO_CERT_PARAMETRO);
    if (mensagem->estado != Concluida) return Falhar(ERRO_CERT_MENSAGEM);
    if (TipoMensagem(mensagem->cms) != MSG_ASSINADA) return Falhar(ERRO_CERT_TIPO_MENSAGEM);
    int indice = 0;
    CMS_SignerInfo *si = nullptr;
    for (; (si = Assinante(mensagem, (uint32_t)indice)) != nullptr; indice++)
        if (MesmoAssinante(si, infoAssinante)) break;
    if (!si) return Falhar(ERRO_CERT_SEM_ASSINANTE);
    // d2i_PUBKEY advances the pointer it is given, so it works on a copy and the caller's
    // structure stays intact.
    const unsigned char *p = infoAssinante->chavePublica.bytes;
    EVP_PKEY *chave = p ? d2i_PUBKEY(nullptr, &p, (long)infoAssinante->chavePublica.tamanho) : nullptr;
    const EVP_MD *md = ResumoDoAssinante(si);
    if (!chave || !md) {
        EVP_PKEY_free(chave);
        DefinirErroOpenSSL(!chave ? ERRO_CERT_CODIFICACAO : ERRO_CERT_ALGORITMO);
        return -1;
    }
    // The digests were created in signer order, so the position found by the search also selects
    // the right one.
    const Resumo *r = &mensagem->resumos[indice];
    const ASN1_OCTET_STRING *assinatura = CMS_SignerInfo_get0_signature(si);
    int verificada = 0;
    uint32_t erro = ERRO_CERT_ASSINATURA;
    // With signed attributes there are two links to check: the content must match the digest
    // attribute, and the signature must match the attributes. Without the first, other content
    // would pass under a valid signature. The -3 below makes OpenSSL return the attribute only if
    // it occurs once with a single value.
    if (CMS_signed_get_attr_count(si) > 0) {
        // The signature covers the attributes, which carry the content's digest.
        const ASN1_OCTET_STRING *resumo = (const ASN1_OCTET_STRING *)CMS_signed_get0_data_by_OBJ(
            si, OBJ_nid2obj(NID_pkcs9_messageDigest), -3, V_ASN1_OCTET_STRING);
        if (!resumo || (unsigned int)ASN1_STRING_length(resumo) != r->tamanho ||
            memcmp(ASN1_STRING_get0_data(resumo), r->hash, r->tamanho) != 0) {
            erro = ERRO_CERT_HASH;
        } else {
            unsigned char *der = nullptr;
            int n = AtributosAssinados(si, &der);
            EVP_MD_CTX *ctx = EVP_MD_CTX_new();
            verificada = n > 0 && ctx && EVP_DigestVerifyInit(ctx, nullptr, md, nullptr, chave) == 1 &&
                         EVP_DigestVerify(ctx, ASN1_STRING_get0_data(assinatura),
                                          (size_t)ASN1_STRING_length(assinatura), der, (size_t)n) == 1;
            EVP_MD_CTX_free(ctx);
            OPENSSL_free(der);
        }
    } else {
        // Without attributes the signature covers the content digest itself, which is already
        // computed. EVP_PKEY_verify therefore receives the hash and must be told which algorithm
        // made it.
        EVP_PKEY_CTX *ctx = EVP_PKEY_CTX_new(chave, nullptr);
        verificada = ctx && EVP_PKEY_verify_init(ctx) == 1 && EVP_PKEY_CTX_set_signature_md(ctx, md) == 1 &&
                     EVP_PKEY_verify(ctx, ASN1_STRING_get0_data(assinatura), (size_t)ASN1_STRING_length(assinatura),
                                     r->hash, r->tamanho) == 1;
        EVP_PKEY_CTX_free(ctx);
    }
    EVP_PKEY_free(chave);
    if (!verificada) {
        if (erro == ERRO_CERT_HASH) {
            ERR_clear_error();
            return Falhar(erro);
        }
        DefinirErroOpenSSL(erro);
        return -1;
    }
    return 0;
}

// Copies the carried certificates into a new memory store that the caller closes. It is available
// once the message is decoded, before any content. A message without certificates gives an empty
// store.
RepositorioCertificados *AbrirRepositorioMensagem(MensagemCripto *mensagem) {
    if (!mensagem || mensagem->codificar) {
        DefinirErroCertificado(ERRO_CERT_PARAMETRO);
        return nullptr;
    }
    if (mensagem->estado == AguardandoMensagem) {
        DefinirErroCertificado(ERRO_CERT_MENSAGEM);
        return nullptr;
    }
    if (TipoMensagem(mensagem->cms) != MSG_ASSINADA) {
        DefinirErroCertificado(ERRO_CERT_TIPO_MENSAGEM);
        return nullptr;
    }
    RepositorioCertificados *r = CriarRepositorioMemoria();
    STACK_OF(X509) *certificados = CMS_get1_certs(mensagem->cms);  // NULL when it carries none
    // For a NULL stack the count is -1, so the loop does not run. One certificate that cannot be
    // added discards the whole store, and the cleared r ends the loop.
    for (int i = 0; r && i < sk_X509_num(certificados); i++) {
        unsigned char *der = nullptr;
        int n = i2d_X509(sk_X509_value(certificados, i), &der);
        int adicionado = n > 0 ? AdicionarAoRepositorio(r, der, (uint32_t)n, nullptr) : -1;
        OPENSSL_free(der);
        if (adicionado != 0) {
            if (n <= 0) DefinirErroOpenSSL(ERRO_CERT_CODIFICACAO);
            FecharRepositorioCertificados(r);
            r = nullptr;
        }
    }
    // CMS_get1_certs hands out references of its own, so the certificates are released along with
    // the stack.
    sk_X509_pop_free(certificados, X509_free);
    ERR_clear_error();
    return r;
}

// Releases a message in any state and direction. Fields not in use are NULL, which these release
// functions accept. A NULL message is reported as an error.
int FecharMensagem(MensagemCripto *mensagem) {
    if (!mensagem) return Falhar(ERRO_CERT_PARAMETRO);
    BIO_free_all(mensagem->bio);
    PKCS7_free(mensagem->p7);
    CMS_ContentInfo_free(mensagem->cms);
    free(mensagem->certificados.bytes);
    free(mensagem->bytes);
    for (int i = 0; i < mensagem->quantidadeResumos; i++) EVP_MD_CTX_free(mensagem->resumos[i].ctx);
    free(mensagem->resumos);
    free(mensagem);
    return 0;
}
