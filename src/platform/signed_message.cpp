// Detached PKCS #7 signed messages on OpenSSL: encoding with the content
// streamed through a digest, decoding with the detached content streamed
// after the encoded message.
#include "platform/signed_message.h"

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/objects.h>
#include <openssl/pkcs7.h>
#include <openssl/x509.h>
#include <limits.h>
#include <stdlib.h>
#include <string.h>

#include "platform/cert_error.h"

namespace {

enum Estado {
    AguardandoMensagem,   // decoding: the encoded message has not come yet
    RecebendoConteudo,    // encoding or decoding: content is being fed
    Concluida,            // the final update has been taken
};

struct Resumo {
    EVP_MD_CTX *ctx;
    unsigned char hash[EVP_MAX_MD_SIZE];
    unsigned int tamanho;
};

}  // namespace

struct MensagemCripto {
    int codificar;
    Estado estado;
    PKCS7 *p7;
    BIO *bio;                  // encoding: the digest chain the content goes through
    unsigned char *bytes;      // encoding: the encoded message; decoding: the message as it comes
    uint32_t tamanho;
    uint32_t capacidade;
    Resumo *resumos;           // decoding: one per signer
    int quantidadeResumos;
};

namespace {

int Falhar(uint32_t codigo) {
    DefinirErroCertificado(codigo);
    return -1;
}

const EVP_MD *ResumoDoOid(const char *oid) {
    ASN1_OBJECT *obj = oid ? OBJ_txt2obj(oid, 1) : nullptr;
    const EVP_MD *md = obj ? EVP_get_digestbyobj(obj) : nullptr;
    ASN1_OBJECT_free(obj);
    return md;
}

X509 *CertificadoDoAssinante(const InfoMensagemAssinada *info, const DadosCertificado *assinante) {
    for (uint32_t i = 0; i < info->quantidadeCertificados; i++) {
        PCCERT_CONTEXT ctx = CriarContextoCertificado(info->certificados[i].bytes, (int)info->certificados[i].tamanho);
        if (!ctx) {
            ERR_clear_error();
            continue;
        }
        X509 *x509 = nullptr;
        if (MesmoEmissorENumeroSerie(ctx->info, assinante)) {
            x509 = ctx->x509;
            X509_up_ref(x509);
        }
        LiberarContextoCertificado(ctx);
        if (x509) return x509;
    }
    return nullptr;
}

// The detached signed message without its signature value: the signer's
// information and the certificates.
PKCS7 *MontarMensagem(const InfoMensagemAssinada *info, EVP_PKEY **chave) {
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
    const int opcoes = PKCS7_DETACHED | PKCS7_BINARY | PKCS7_NOATTR | PKCS7_NOCERTS | PKCS7_PARTIAL;
    PKCS7 *p7 = PKCS7_sign(nullptr, nullptr, nullptr, nullptr, opcoes);
    bool ok = p7 && PKCS7_sign_add_signer(p7, assinante, *chave, md, opcoes) != nullptr;
    for (uint32_t i = 0; ok && i < info->quantidadeCertificados; i++) {
        const unsigned char *p = info->certificados[i].bytes;
        X509 *x509 = d2i_X509(nullptr, &p, (long)info->certificados[i].tamanho);
        ok = x509 && PKCS7_add_certificate(p7, x509);
        X509_free(x509);
    }
    ok = ok && PKCS7_set_detached(p7, 1);
    X509_free(assinante);
    if (!ok) {
        DefinirErroOpenSSL(ERRO_CERT_PARAMETRO);
        PKCS7_free(p7);
        return nullptr;
    }
    return p7;
}

bool Acrescentar(MensagemCripto *m, const unsigned char *bytes, uint32_t quantidade) {
    if (quantidade == 0) return true;
    if (quantidade > UINT32_MAX - m->tamanho || m->tamanho + quantidade > (uint32_t)LONG_MAX) return false;
    if (m->tamanho + quantidade > m->capacidade) {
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

int TipoMensagem(const PKCS7 *p7) {
    switch (OBJ_obj2nid(p7->type)) {
    case NID_pkcs7_data: return MSG_DADOS;
    case NID_pkcs7_signed: return MSG_ASSINADA;
    case NID_pkcs7_enveloped: return MSG_ENVELOPADA;
    case NID_pkcs7_signedAndEnveloped: return MSG_ASSINADA_ENVELOPADA;
    case NID_pkcs7_digest: return MSG_RESUMO;
    case NID_pkcs7_encrypted: return MSG_CIFRADA;
    default: return 0;
    }
}

// Decodes the encoded message that has come and prepares the digests of its signers.
int DecodificarMensagem(MensagemCripto *m) {
    const unsigned char *p = m->bytes;
    PKCS7 *p7 = m->tamanho ? d2i_PKCS7(nullptr, &p, (long)m->tamanho) : nullptr;
    if (!p7 || p != m->bytes + m->tamanho) {
        // Not one PKCS #7 message, or bytes after it.
        PKCS7_free(p7);
        DefinirErroOpenSSL(ERRO_CERT_CODIFICACAO);
        return -1;
    }
    if (TipoMensagem(p7) == 0) {
        PKCS7_free(p7);
        return Falhar(ERRO_CERT_TIPO_MENSAGEM);
    }
    if (TipoMensagem(p7) == MSG_ASSINADA && !p7->d.sign) {
        // Signed data without its SignedData: nothing to verify.
        PKCS7_free(p7);
        return Falhar(ERRO_CERT_CODIFICACAO);
    }
    if (TipoMensagem(p7) == MSG_ASSINADA) {
        STACK_OF(PKCS7_SIGNER_INFO) *assinantes = PKCS7_get_signer_info(p7);
        int n = sk_PKCS7_SIGNER_INFO_num(assinantes);
        m->resumos = (Resumo *)calloc(n > 0 ? (size_t)n : 1, sizeof *m->resumos);
        if (!m->resumos) {
            PKCS7_free(p7);
            return Falhar(ERRO_CERT_MEMORIA);
        }
        m->quantidadeResumos = n > 0 ? n : 0;
        for (int i = 0; i < m->quantidadeResumos; i++) {
            PKCS7_SIGNER_INFO *si = sk_PKCS7_SIGNER_INFO_value(assinantes, i);
            const EVP_MD *md = EVP_get_digestbyobj(si->digest_alg->algorithm);
            if (!md) {
                PKCS7_free(p7);
                return Falhar(ERRO_CERT_ALGORITMO);
            }
            m->resumos[i].ctx = EVP_MD_CTX_new();
            if (!m->resumos[i].ctx || !EVP_DigestInit_ex(m->resumos[i].ctx, md, nullptr)) {
                PKCS7_free(p7);
                DefinirErroOpenSSL(ERRO_CERT_ALGORITMO);
                return -1;
            }
        }
    }
    m->p7 = p7;
    free(m->bytes);
    m->bytes = nullptr;
    m->tamanho = m->capacidade = 0;
    m->estado = RecebendoConteudo;
    return 0;
}

int AtualizarCodificacao(MensagemCripto *m, const unsigned char *bytes, uint32_t quantidade, int final) {
    if (m->estado != RecebendoConteudo) return Falhar(ERRO_CERT_MENSAGEM);
    while (quantidade > 0) {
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
    if (!PKCS7_dataFinal(m->p7, m->bio)) {
        DefinirErroOpenSSL(ERRO_CERT_ASSINATURA);
        return -1;
    }
    unsigned char *der = nullptr;
    int n = i2d_PKCS7(m->p7, &der);
    if (n <= 0) {
        DefinirErroOpenSSL(ERRO_CERT_CODIFICACAO);
        return -1;
    }
    m->bytes = (unsigned char *)malloc((size_t)n);
    if (!m->bytes) {
        OPENSSL_free(der);
        return Falhar(ERRO_CERT_MEMORIA);
    }
    memcpy(m->bytes, der, (size_t)n);
    m->tamanho = m->capacidade = (uint32_t)n;
    OPENSSL_free(der);
    BIO_free_all(m->bio);
    m->bio = nullptr;
    m->estado = Concluida;
    return 0;
}

int AtualizarDecodificacao(MensagemCripto *m, const unsigned char *bytes, uint32_t quantidade, int final) {
    if (m->estado == AguardandoMensagem) {
        if (!Acrescentar(m, bytes, quantidade)) return Falhar(ERRO_CERT_MEMORIA);
        return final ? DecodificarMensagem(m) : 0;
    }
    if (m->estado != RecebendoConteudo) return Falhar(ERRO_CERT_MENSAGEM);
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
    if (!dados) {
        *tamanho = tamanhoValor;
        return 0;
    }
    if (*tamanho < tamanhoValor) {
        *tamanho = tamanhoValor;
        return Falhar(ERRO_CERT_MAIS_DADOS);
    }
    if (tamanhoValor) memcpy(dados, valor, tamanhoValor);
    *tamanho = tamanhoValor;
    return 0;
}

PKCS7_SIGNER_INFO *Assinante(MensagemCripto *m, uint32_t indice) {
    STACK_OF(PKCS7_SIGNER_INFO) *assinantes = PKCS7_get_signer_info(m->p7);
    if (indice >= (uint32_t)(sk_PKCS7_SIGNER_INFO_num(assinantes) > 0 ? sk_PKCS7_SIGNER_INFO_num(assinantes) : 0))
        return nullptr;
    return sk_PKCS7_SIGNER_INFO_value(assinantes, (int)indice);
}

// The signer's issuer and serial number as a certificate information laid
// out in one block: the structure, the serial bytes, the issuer bytes.
int EntregarInfoAssinante(PKCS7_SIGNER_INFO *si, void *dados, uint32_t *tamanho) {
    unsigned char *emissor = nullptr;
    int te = i2d_X509_NAME(si->issuer_and_serial->issuer, &emissor);
    unsigned char *serie = nullptr;
    int ts = i2d_ASN1_INTEGER(si->issuer_and_serial->serial, &serie);
    int resultado = -1;
    if (te > 0 && ts >= 2) {
        uint32_t inicio = 2;
        if (serie[1] & 0x80) inicio += serie[1] & 0x7F;
        uint32_t ns = (uint32_t)ts > inicio ? (uint32_t)ts - inicio : 0;
        const uint32_t cabeca = (uint32_t)((sizeof(DadosCertificado) + 15) / 16 * 16);
        uint32_t necessario = cabeca + ns + (uint32_t)te;
        if (!dados) {
            *tamanho = necessario;
            resultado = 0;
        } else if (*tamanho < necessario) {
            *tamanho = necessario;
            DefinirErroCertificado(ERRO_CERT_MAIS_DADOS);
        } else {
            DadosCertificado *info = (DadosCertificado *)dados;
            memset(info, 0, sizeof *info);
            info->numeroSerie.bytes = (unsigned char *)dados + cabeca;
            info->numeroSerie.tamanho = ns;
            for (uint32_t i = 0; i < ns; i++) info->numeroSerie.bytes[i] = serie[(uint32_t)ts - 1 - i];
            info->emissor.bytes = info->numeroSerie.bytes + ns;
            info->emissor.tamanho = (uint32_t)te;
            memcpy(info->emissor.bytes, emissor, (size_t)te);
            *tamanho = necessario;
            resultado = 0;
        }
    } else {
        DefinirErroOpenSSL(ERRO_CERT_CODIFICACAO);
    }
    OPENSSL_free(emissor);
    OPENSSL_free(serie);
    return resultado;
}

bool MesmoAssinante(PKCS7_SIGNER_INFO *si, const DadosCertificado *info) {
    unsigned char area[2048];
    uint32_t tam = sizeof area;
    return EntregarInfoAssinante(si, area, &tam) == 0 && MesmoEmissorENumeroSerie((DadosCertificado *)area, info);
}

}  // namespace

uint32_t CalcularTamanhoMensagemAssinada(const InfoMensagemAssinada *info, uint32_t tamanhoConteudo) {
    ERR_clear_error();  // the last error reflects this call only
    (void)tamanhoConteudo;  // detached: the content is not carried
    EVP_PKEY *chave = nullptr;
    PKCS7 *p7 = MontarMensagem(info, &chave);
    if (!p7) return 0;
    // The signature value is at most the key's size.
    int tamAssinatura = EVP_PKEY_get_size(chave);
    unsigned char *zeros = tamAssinatura > 0 ? (unsigned char *)calloc(1, (size_t)tamAssinatura) : nullptr;
    PKCS7_SIGNER_INFO *si = sk_PKCS7_SIGNER_INFO_value(PKCS7_get_signer_info(p7), 0);
    int n = 0;
    if (zeros && si && ASN1_OCTET_STRING_set(si->enc_digest, zeros, tamAssinatura)) n = i2d_PKCS7(p7, nullptr);
    free(zeros);
    PKCS7_free(p7);
    if (n <= 0) {
        DefinirErroOpenSSL(ERRO_CERT_PARAMETRO);
        return 0;
    }
    return (uint32_t)n;
}

MensagemCripto *AbrirMensagemParaCodificar(const InfoMensagemAssinada *info) {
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
    m->p7 = p7;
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

MensagemCripto *AbrirMensagemParaDecodificar(void) {
    MensagemCripto *m = (MensagemCripto *)calloc(1, sizeof *m);
    if (!m) DefinirErroCertificado(ERRO_CERT_MEMORIA);
    return m;
}

int AtualizarMensagem(MensagemCripto *mensagem, const unsigned char *bytes, uint32_t quantidade, int final) {
    ERR_clear_error();  // the last error reflects this call only
    if (!mensagem || (!bytes && quantidade)) return Falhar(ERRO_CERT_PARAMETRO);
    return mensagem->codificar ? AtualizarCodificacao(mensagem, bytes, quantidade, final)
                               : AtualizarDecodificacao(mensagem, bytes, quantidade, final);
}

int ObterParametroMensagem(MensagemCripto *mensagem, uint32_t parametro, uint32_t indice, void *dados,
                           uint32_t *tamanho) {
    if (!mensagem || !tamanho) return Falhar(ERRO_CERT_PARAMETRO);
    if (mensagem->codificar) {
        if (parametro != PARAM_MSG_CONTEUDO) return Falhar(ERRO_CERT_PARAMETRO);
        if (mensagem->estado != Concluida) return Falhar(ERRO_CERT_MENSAGEM);
        return Entregar(mensagem->bytes, mensagem->tamanho, dados, tamanho);
    }
    if (mensagem->estado == AguardandoMensagem) return Falhar(ERRO_CERT_MENSAGEM);
    PKCS7 *p7 = mensagem->p7;
    int tipo = TipoMensagem(p7);
    switch (parametro) {
    case PARAM_MSG_TIPO: {
        uint32_t t = (uint32_t)tipo;
        return Entregar(&t, sizeof t, dados, tamanho);
    }
    case PARAM_MSG_CONTEUDO: {
        const ASN1_OCTET_STRING *conteudo = nullptr;
        if (tipo == MSG_DADOS) conteudo = p7->d.data;
        else if (tipo == MSG_ASSINADA && p7->d.sign->contents && PKCS7_type_is_data(p7->d.sign->contents))
            conteudo = p7->d.sign->contents->d.data;
        else if (tipo != MSG_ASSINADA) return Falhar(ERRO_CERT_TIPO_MENSAGEM);
        if (!conteudo) return Entregar(nullptr, 0, dados, tamanho);
        return Entregar(ASN1_STRING_get0_data(conteudo), (uint32_t)ASN1_STRING_length(conteudo), dados, tamanho);
    }
    case PARAM_MSG_HASH_CALCULADO:
        if (tipo != MSG_ASSINADA) return Falhar(ERRO_CERT_TIPO_MENSAGEM);
        if (mensagem->estado != Concluida) return Falhar(ERRO_CERT_MENSAGEM);
        if (indice >= (uint32_t)mensagem->quantidadeResumos) return Falhar(ERRO_CERT_INDICE);
        return Entregar(mensagem->resumos[indice].hash, mensagem->resumos[indice].tamanho, dados, tamanho);
    case PARAM_MSG_INFO_CERT_ASSINANTE: {
        if (tipo != MSG_ASSINADA) return Falhar(ERRO_CERT_TIPO_MENSAGEM);
        PKCS7_SIGNER_INFO *si = Assinante(mensagem, indice);
        if (!si) return Falhar(ERRO_CERT_INDICE);
        return EntregarInfoAssinante(si, dados, tamanho);
    }
    default:
        return Falhar(ERRO_CERT_PARAMETRO);
    }
}

int VerificarAssinaturaMensagem(MensagemCripto *mensagem, const DadosCertificado *infoAssinante) {
    ERR_clear_error();  // the last error reflects this call only
    if (!mensagem || !infoAssinante || mensagem->codificar) return Falhar(ERRO_CERT_PARAMETRO);
    if (mensagem->estado != Concluida) return Falhar(ERRO_CERT_MENSAGEM);
    if (TipoMensagem(mensagem->p7) != MSG_ASSINADA) return Falhar(ERRO_CERT_TIPO_MENSAGEM);
    int indice = 0;
    PKCS7_SIGNER_INFO *si = nullptr;
    for (; (si = Assinante(mensagem, (uint32_t)indice)) != nullptr; indice++)
        if (MesmoAssinante(si, infoAssinante)) break;
    if (!si) return Falhar(ERRO_CERT_SEM_ASSINANTE);
    const unsigned char *p = infoAssinante->chavePublica.bytes;
    EVP_PKEY *chave = p ? d2i_PUBKEY(nullptr, &p, (long)infoAssinante->chavePublica.tamanho) : nullptr;
    const EVP_MD *md = EVP_get_digestbyobj(si->digest_alg->algorithm);
    if (!chave || !md) {
        EVP_PKEY_free(chave);
        DefinirErroOpenSSL(!chave ? ERRO_CERT_CODIFICACAO : ERRO_CERT_ALGORITMO);
        return -1;
    }
    const Resumo *r = &mensagem->resumos[indice];
    STACK_OF(X509_ATTRIBUTE) *atributos = PKCS7_get_signed_attributes(si);
    int verificada = 0;
    uint32_t erro = ERRO_CERT_ASSINATURA;
    if (sk_X509_ATTRIBUTE_num(atributos) > 0) {
        // The signature covers the attributes, which carry the content's digest.
        ASN1_OCTET_STRING *resumo = PKCS7_digest_from_attributes(atributos);
        if (!resumo || (unsigned int)ASN1_STRING_length(resumo) != r->tamanho ||
            memcmp(ASN1_STRING_get0_data(resumo), r->hash, r->tamanho) != 0) {
            erro = ERRO_CERT_HASH;
        } else {
            unsigned char *der = nullptr;
            int n = ASN1_item_i2d((ASN1_VALUE *)atributos, &der, ASN1_ITEM_rptr(PKCS7_ATTR_VERIFY));
            EVP_MD_CTX *ctx = EVP_MD_CTX_new();
            verificada = n > 0 && ctx && EVP_DigestVerifyInit(ctx, nullptr, md, nullptr, chave) == 1 &&
                         EVP_DigestVerify(ctx, ASN1_STRING_get0_data(si->enc_digest),
                                          (size_t)ASN1_STRING_length(si->enc_digest), der, (size_t)n) == 1;
            EVP_MD_CTX_free(ctx);
            OPENSSL_free(der);
        }
    } else {
        EVP_PKEY_CTX *ctx = EVP_PKEY_CTX_new(chave, nullptr);
        verificada = ctx && EVP_PKEY_verify_init(ctx) == 1 && EVP_PKEY_CTX_set_signature_md(ctx, md) == 1 &&
                     EVP_PKEY_verify(ctx, ASN1_STRING_get0_data(si->enc_digest),
                                     (size_t)ASN1_STRING_length(si->enc_digest), r->hash, r->tamanho) == 1;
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

RepositorioCertificados *AbrirRepositorioMensagem(MensagemCripto *mensagem) {
    if (!mensagem || mensagem->codificar) {
        DefinirErroCertificado(ERRO_CERT_PARAMETRO);
        return nullptr;
    }
    if (mensagem->estado == AguardandoMensagem) {
        DefinirErroCertificado(ERRO_CERT_MENSAGEM);
        return nullptr;
    }
    if (TipoMensagem(mensagem->p7) != MSG_ASSINADA) {
        DefinirErroCertificado(ERRO_CERT_TIPO_MENSAGEM);
        return nullptr;
    }
    RepositorioCertificados *r = CriarRepositorioMemoria();
    STACK_OF(X509) *certificados = mensagem->p7->d.sign->cert;
    for (int i = 0; r && i < sk_X509_num(certificados); i++)
        if (AdicionarAoRepositorio(r, sk_X509_value(certificados, i), nullptr) != 0) {
            FecharRepositorioCertificados(r);
            return nullptr;
        }
    return r;
}

int FecharMensagem(MensagemCripto *mensagem) {
    if (!mensagem) return Falhar(ERRO_CERT_PARAMETRO);
    BIO_free_all(mensagem->bio);
    PKCS7_free(mensagem->p7);
    free(mensagem->bytes);
    for (int i = 0; i < mensagem->quantidadeResumos; i++) EVP_MD_CTX_free(mensagem->resumos[i].ctx);
    free(mensagem->resumos);
    free(mensagem);
    return 0;
}
