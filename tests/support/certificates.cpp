/*
 * Builds self-signed certificates from a set of options and returns them as PEM, DER and SHA-1
 * text, with their key in plain and encrypted PEM. Names, alternative names and the other
 * extensions are put on the certificate first, and signing comes after them all. The key pairs are
 * cached for the process and shared between certificates. A separate type points an environment
 * variable at a folder where the generated PEM can be written, and puts the old value back at the
 * end.
 */
#include "support/certificates.h"

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <fstream>
#include <stdexcept>

namespace {

// Each pair is made on first use and stays owned by this cache, so callers must not free it.
EVP_PKEY *ChaveCompartilhada(bool outra) {
    // RSA 2048 key generation is slow: two key pairs serve every certificate of a run.
    static EVP_PKEY *chaves[2] = {nullptr, nullptr};
    EVP_PKEY *&chave = chaves[outra ? 1 : 0];
    if (!chave) chave = EVP_RSA_gen(2048);
    if (!chave) throw std::runtime_error("RSA key generation failed");
    return chave;
}

// Takes over the BIO: the text is copied out before the free, since the pointer refers to the
// BIO's own memory.
std::string Bio(BIO *bio) {
    char *dados = nullptr;
    long n = BIO_get_mem_data(bio, &dados);
    std::string s(dados, (size_t)n);
    BIO_free(bio);
    return s;
}

// Values of 1 to 64 bytes go through OpenSSL's checks for the attribute, so "BRA" as C, which
// allows two letters, throws. Each pair is appended as its own component, keeping the given order.
void AcrescentarAtributos(X509_NAME *nome, const std::vector<std::pair<std::string, std::string>> &atributos) {
    for (const auto &[atributo, valor] : atributos) {
        // Empty and long values go in as they stand, past the attributes' bounds.
        int tipo = valor.empty() || valor.size() > 64 ? V_ASN1_UTF8STRING : MBSTRING_UTF8;
        if (!X509_NAME_add_entry_by_txt(nome, atributo.c_str(), tipo, (const unsigned char *)valor.data(),
                                        (int)valor.size(), -1, 0))
            throw std::runtime_error("bad name attribute " + atributo);
    }
}

// The caller owns the result. The set0 calls hand their values over to it, so nothing is freed
// here.
GENERAL_NAME *EntradaParaGeneralName(const EntradaSan &e) {
    GENERAL_NAME *g = GENERAL_NAME_new();
    if (e.tipo == EntradaSan::Email || e.tipo == EntradaSan::Dns) {
        ASN1_IA5STRING *s = ASN1_IA5STRING_new();
        ASN1_STRING_set(s, e.valor.data(), (int)e.valor.size());
        GENERAL_NAME_set0_value(g, e.tipo == EntradaSan::Email ? GEN_EMAIL : GEN_DNS, s);
        return g;
    }
    if (e.tipo == EntradaSan::Diretorio) {
        X509_NAME *nome = X509_NAME_new();
        AcrescentarAtributos(nome, e.nome);
        GENERAL_NAME_set0_value(g, GEN_DIRNAME, nome);
        return g;
    }
    ASN1_TYPE *valor = nullptr;
    if (e.tipo == EntradaSan::OutroNome) {
        ASN1_STRING *s = ASN1_STRING_type_new(e.tipoAsn1);
        ASN1_STRING_set(s, e.valor.data(), (int)e.valor.size());
        valor = ASN1_TYPE_new();
        ASN1_TYPE_set(valor, e.tipoAsn1, s);
    } else {
        // d2i_ASN1_TYPE moves the pointer it is given, hence the local p.
        const unsigned char *p = (const unsigned char *)e.valor.data();
        valor = d2i_ASN1_TYPE(nullptr, &p, (long)e.valor.size());
        if (!valor) throw std::runtime_error("bad other-name DER");
    }
    // The 1 accepts only dotted OIDs, not names.
    GENERAL_NAME_set0_othername(g, OBJ_txt2obj(e.oid.c_str(), 1), valor);
    return g;
}

}  // namespace

EntradaSan SanEmail(const std::string &email) { return {EntradaSan::Email, "", 0, email, {}}; }
EntradaSan SanDns(const std::string &nome) { return {EntradaSan::Dns, "", 0, nome, {}}; }
EntradaSan SanOutroNome(const std::string &oid, const std::string &valor, int tipoAsn1) {
    return {EntradaSan::OutroNome, oid, tipoAsn1, valor, {}};
}
EntradaSan SanOutroNomeDer(const std::string &oid, const std::string &der) {
    return {EntradaSan::OutroNomeDer, oid, 0, der, {}};
}
EntradaSan SanDiretorio(const std::vector<std::pair<std::string, std::string>> &nome) {
    return {EntradaSan::Diretorio, "", 0, "", nome};
}

CertificadoGerado GerarCertificado(const OpcoesCertificado &o) {
    EVP_PKEY *chave = ChaveCompartilhada(o.outraChave);
    X509 *x = X509_new();
    // Versions count from zero: 2 means X.509 v3, which extensions require.
    X509_set_version(x, 2);
    // The default bytes 01 02 03 give serial 66051; leading zero bytes are lost in the number.
    BIGNUM *bn = BN_bin2bn((const unsigned char *)o.serie.data(), (int)o.serie.size(), nullptr);
    ASN1_INTEGER *serie = BN_to_ASN1_INTEGER(bn, nullptr);
    X509_set_serialNumber(x, serie);
    ASN1_INTEGER_free(serie);
    BN_free(bn);
    // A null time means now, so the default -86400 starts validity one day ago.
    X509_time_adj_ex(X509_getm_notBefore(x), 0, o.inicioSegundos, nullptr);
    X509_time_adj_ex(X509_getm_notAfter(x), 0, o.fimSegundos, nullptr);
    X509_NAME *nome = X509_NAME_new();
    AcrescentarAtributos(nome, o.titular);
    X509_set_subject_name(x, nome);
    // Issuer equals subject because the certificate is signed with its own key. Both setters copy
    // the name, so it is freed afterwards.
    X509_set_issuer_name(x, nome);
    X509_NAME_free(nome);
    X509_set_pubkey(x, chave);
    // Raw bytes win over the san list and are stored unparsed, which allows malformed values.
    if (!o.sanBruto.empty()) {
        ASN1_OCTET_STRING *os = ASN1_OCTET_STRING_new();
        ASN1_OCTET_STRING_set(os, (const unsigned char *)o.sanBruto.data(), (int)o.sanBruto.size());
        X509_EXTENSION *ext = X509_EXTENSION_create_by_NID(nullptr, NID_subject_alt_name, 0, os);
        X509_add_ext(x, ext, -1);
        X509_EXTENSION_free(ext);
        ASN1_OCTET_STRING_free(os);
    } else if (o.comSan || !o.san.empty()) {
        // With comSan and no entries, the extension holds an empty sequence. Freeing the list also
        // frees its entries.
        GENERAL_NAMES *nomes = sk_GENERAL_NAME_new_null();
        for (const EntradaSan &e : o.san) sk_GENERAL_NAME_push(nomes, EntradaParaGeneralName(e));
        X509_add1_ext_i2d(x, NID_subject_alt_name, nomes, 0, X509V3_ADD_DEFAULT);
        GENERAL_NAMES_free(nomes);
    }
    if (!o.usoChave.empty()) {
        X509_EXTENSION *ext = X509V3_EXT_conf_nid(nullptr, nullptr, NID_key_usage, o.usoChave.c_str());
        if (!ext) throw std::runtime_error("bad key usage");
        X509_add_ext(x, ext, -1);
        X509_EXTENSION_free(ext);
    }
    if (o.idChaveTitular) {
        X509V3_CTX ctx;
        // "hash" reads the public key from the subject certificate in this context, so the key
        // must already be set.
        X509V3_set_ctx(&ctx, x, x, nullptr, nullptr, 0);
        X509_EXTENSION *ext = X509V3_EXT_conf_nid(nullptr, &ctx, NID_subject_key_identifier, "hash");
        if (!ext) throw std::runtime_error("no subject key identifier");
        X509_add_ext(x, ext, -1);
        X509_EXTENSION_free(ext);
    }
    // The signature covers every field and extension, so any change to them must come before this.
    if (!X509_sign(x, chave, EVP_sha256())) throw std::runtime_error("X509_sign failed");

    CertificadoGerado c;
    BIO *b = BIO_new(BIO_s_mem());
    PEM_write_bio_X509(b, x);
    c.certificadoPem = Bio(b);
    b = BIO_new(BIO_s_mem());
    PEM_write_bio_PrivateKey(b, chave, nullptr, nullptr, 0, nullptr, nullptr);
    c.chavePem = Bio(b);
    b = BIO_new(BIO_s_mem());
    PEM_write_bio_PrivateKey(b, chave, EVP_aes_128_cbc(), (const unsigned char *)"senha", 5, nullptr, nullptr);
    c.chaveCifradaPem = Bio(b);
    // A null pointer makes i2d_X509 allocate the buffer, which is then ours to free.
    unsigned char *der = nullptr;
    int n = i2d_X509(x, &der);
    c.der.assign((const char *)der, (size_t)n);
    OPENSSL_free(der);
    unsigned char hash[20];
    unsigned int th = 0;
    X509_digest(x, EVP_sha1(), hash, &th);
    static const char digitos[] = "0123456789abcdef";
    // High half first, keeping zeros: byte 0x0a becomes "0a".
    for (unsigned i = 0; i < th; i++) {
        c.sha1Hex += digitos[hash[i] >> 4];
        c.sha1Hex += digitos[hash[i] & 15];
    }
    // Only the certificate is freed; the key belongs to the cache.
    X509_free(x);
    return c;
}

// The variable is process-wide, so objects whose lives overlap must end in reverse order to
// restore it properly.
RepositorioTemporario::RepositorioTemporario(const std::string &p) : pasta(p) {
    const char *v = getenv("VORMELIO_CERT_STORE");
    // Kept apart from the text so that an unset variable is not restored as an empty one.
    tinhaAnterior = v != nullptr;
    if (v) anterior = v;
    mkdir(pasta.c_str(), 0700);
    setenv("VORMELIO_CERT_STORE", pasta.c_str(), 1);
}

// Restores only the variable; the folder and its entries stay on disk.
RepositorioTemporario::~RepositorioTemporario() {
    if (tinhaAnterior) setenv("VORMELIO_CERT_STORE", anterior.c_str(), 1);
    else unsetenv("VORMELIO_CERT_STORE");
}

// Certificate and key share one file, and an existing file of that name is replaced.
std::string RepositorioTemporario::Adicionar(const std::string &arquivo, const CertificadoGerado &c,
                                             bool comChave) const {
    std::string caminho = pasta + "/" + arquivo;
    std::ofstream f(caminho, std::ios::binary | std::ios::trunc);
    f << c.certificadoPem;
    if (comChave) f << c.chavePem;
    return caminho;
}
