// Certificate contexts hold exactly the bytes they are made from: BER that
// is not DER (lengths in more bytes than needed, a serial number with a
// needless leading zero) is taken, and the thumbprint, the store's search
// and the ICP-Brasil hash are over the bytes as given.
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <string.h>

#include <functional>

#include "VormelioCert.h"
#include "platform/cert_context.h"
#include "platform/cert_decode.h"
#include "platform/cert_error.h"
#include "platform/certstore.h"
#include "signature/signature.h"
#include "signature_store.h"
#include "support/certificates.h"
#include "support/fixtures.h"

namespace {

// One DER element of a certificate the tests made: its tag and contents.
struct Elemento {
    unsigned char tag;
    std::string conteudo;
};

std::vector<Elemento> Elementos(const std::string &der) {
    std::vector<Elemento> elementos;
    for (size_t p = 0; p < der.size();) {
        unsigned char tag = (unsigned char)der[p];
        size_t n = (unsigned char)der[p + 1], inicio = p + 2;
        if (n & 0x80) {
            size_t bytes = n & 0x7F;
            n = 0;
            for (size_t i = 0; i < bytes; i++) n = (n << 8) | (unsigned char)der[inicio + i];
            inicio += bytes;
        }
        elementos.push_back({tag, der.substr(inicio, n)});
        p = inicio + n;
    }
    return elementos;
}

// An element with its length in bytesComprimento bytes (0: the shortest form).
std::string Tlv(unsigned char tag, const std::string &conteudo, int bytesComprimento = 0) {
    std::string s(1, (char)tag);
    size_t n = conteudo.size();
    int bytes = bytesComprimento;
    if (bytes == 0 && n >= 0x80)
        for (size_t t = n; t; t >>= 8) bytes++;
    if (bytes == 0) {
        s += (char)n;
    } else {
        s += (char)(0x80 | bytes);
        for (int i = bytes - 1; i >= 0; i--) s += (char)(i < (int)sizeof n ? (n >> (8 * i)) & 0xFF : 0);
    }
    return s + conteudo;
}

std::string Sha1Hex(const std::string &bytes) {
    unsigned char hash[20];
    unsigned int n = 0;
    EVP_Digest(bytes.data(), bytes.size(), hash, &n, EVP_sha1(), nullptr);
    std::string s;
    for (unsigned i = 0; i < n; i++) {
        char d[3];
        snprintf(d, sizeof d, "%02x", hash[i]);
        s += d;
    }
    return s;
}

// The certificate re-signed with its own key after its serial number got a
// needless leading zero byte: valid BER, signature over these very bytes,
// but not DER.
std::string ComZeroNaSerie(const CertificadoGerado &g) {
    std::vector<Elemento> certificado = Elementos(Elementos(g.der)[0].conteudo);
    std::vector<Elemento> tbs = Elementos(certificado[0].conteudo);
    EXPECT_EQ(tbs[1].tag, 0x02);
    std::string novoTbs;
    for (size_t i = 0; i < tbs.size(); i++)
        novoTbs += Tlv(tbs[i].tag, i == 1 ? std::string(1, '\0') + tbs[i].conteudo : tbs[i].conteudo);
    novoTbs = Tlv(0x30, novoTbs);
    BIO *bio = BIO_new_mem_buf(g.chavePem.data(), (int)g.chavePem.size());
    EVP_PKEY *chave = PEM_read_bio_PrivateKey(bio, nullptr, nullptr, (void *)"");
    BIO_free(bio);
    EVP_MD_CTX *ctx = EVP_MD_CTX_new();
    size_t n = 0;
    EXPECT_EQ(EVP_DigestSignInit(ctx, nullptr, EVP_sha256(), nullptr, chave), 1);
    EXPECT_EQ(EVP_DigestSign(ctx, nullptr, &n, (const unsigned char *)novoTbs.data(), novoTbs.size()), 1);
    std::string assinatura(n, '\0');
    EXPECT_EQ(EVP_DigestSign(ctx, (unsigned char *)&assinatura[0], &n, (const unsigned char *)novoTbs.data(),
                             novoTbs.size()),
              1);
    assinatura.resize(n);
    EVP_MD_CTX_free(ctx);
    EVP_PKEY_free(chave);
    return Tlv(0x30, novoTbs + Tlv(certificado[1].tag, certificado[1].conteudo) +
                         Tlv(0x03, std::string(1, '\0') + assinatura));
}

// The same elements with every length of the outer structure in 4 bytes.
std::string ComprimentosLongos(const CertificadoGerado &g) {
    std::vector<Elemento> certificado = Elementos(Elementos(g.der)[0].conteudo);
    std::string interior;
    for (const Elemento &e : certificado) interior += Tlv(e.tag, e.conteudo, 4);
    return Tlv(0x30, interior, 4);
}

std::string Pem(const std::string &der) {
    BIO *bio = BIO_new(BIO_s_mem());
    PEM_write_bio(bio, "CERTIFICATE", "", (const unsigned char *)der.data(), (long)der.size());
    char *dados = nullptr;
    long n = BIO_get_mem_data(bio, &dados);
    std::string s(dados, (size_t)n);
    BIO_free(bio);
    return s;
}

CertificadoGerado Gerado() {
    OpcoesCertificado o;
    o.titular = {{"C", "BR"}, {"CN", "Bytes Como Dados"}};
    o.serie = std::string("\x01\x0A", 2);
    o.san = {SanEmail("bytes@exemplo.com.br")};
    return GerarCertificado(o);
}

TEST(ContextoCertificado, HoldsTheBytesAsGivenAndHashesThem) {
    const CertificadoGerado g = Gerado();
    struct Caso {
        const char *nome;
        std::string bytes;
        std::string serie;   // the serial number's text of the identity line
    } casos[] = {
        {"DER", g.der, "010A"},
        {"lengths in more bytes than needed", ComprimentosLongos(g), "010A"},
        {"serial number with a needless leading zero", ComZeroNaSerie(g), "00010A"},
    };
    PastaTemporaria dir;
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        if (c.serie == "00010A" && TemOpenssl()) {
            // The peer's strict reading refuses it.
            EscreverArquivoInteiro(dir / "c.der", c.bytes);
            std::string saida;
            EXPECT_NE(Openssl("x509 -inform DER -noout -in '" + dir / "c.der" + "'", &saida), 0) << saida;
        }
        PCCERT_CONTEXT ctx = CriarContextoCertificado((const unsigned char *)c.bytes.data(), (int)c.bytes.size());
        ASSERT_NE(ctx, nullptr) << TextoUltimoErroCertificado();
        EXPECT_EQ(std::string((const char *)ctx->bytesCodificados, ctx->tamanhoCodificado), c.bytes);
        unsigned char hash[20];
        uint32_t n = sizeof hash;
        ASSERT_EQ(ObterPropriedadeCertificado(ctx, PROPRIEDADE_HASH_SHA1, hash, &n), 0);
        std::string hexa;
        for (unsigned char b : std::string((const char *)hash, n)) {
            char d[3];
            snprintf(d, sizeof d, "%02x", b);
            hexa += d;
        }
        EXPECT_EQ(hexa, Sha1Hex(c.bytes));
        char info[1000], msg[300];
        int tamanho = sizeof info;
        ASSERT_EQ(ObterInfoICP_brasil(ctx, info, &tamanho, msg, sizeof msg), 0) << msg;
        EXPECT_EQ(std::string(info), "HASH do Certificado=" + Sha1Hex(c.bytes) + ",Numero de Serie=" + c.serie +
                                         ",Email=bytes@exemplo.com.br");
        // The same certificate as the DER one, its serial number compared as an integer.
        PCCERT_CONTEXT der = CriarContextoCertificado((const unsigned char *)g.der.data(), (int)g.der.size());
        ASSERT_NE(der, nullptr);
        EXPECT_EQ(IdentificaCertificado(der->info, ctx->info), 1);
        EXPECT_EQ(IdentificaCertificado(ctx->info, der->info), 1);
        LiberarContextoCertificado(der);
        LiberarContextoCertificado(ctx);
    }
    // Anything after the certificate, or a certificate cut short, is not one.
    for (const std::string &ruim : {ComZeroNaSerie(g) + std::string(1, '\0'), ComZeroNaSerie(g).substr(0, 300),
                                    ComprimentosLongos(g).substr(0, g.der.size())})
        EXPECT_EQ(CriarContextoCertificado((const unsigned char *)ruim.data(), (int)ruim.size()), nullptr);
}

// A store entry of such bytes is found by the thumbprint of its bytes and
// signs; the signature carries those bytes and verifies.
TEST(ContextoCertificado, StoreEntryOfBerBytesSigns) {
    const CertificadoGerado g = Gerado();
    const std::string ber = ComZeroNaSerie(g);
    PastaTemporaria dir;
    RepositorioTemporario repositorio(dir / "My");
    EscreverArquivoInteiro(dir / "My/ber.pem", Pem(ber) + g.chavePem);
    RepositorioCertificados *r = AbrirRepositorioCertificados("My");
    ASSERT_NE(r, nullptr);
    unsigned char hash[20];
    for (size_t i = 0; i < 20; i++) hash[i] = (unsigned char)std::stoi(Sha1Hex(ber).substr(2 * i, 2), nullptr, 16);
    PCCERT_CONTEXT c = ProcurarCertificadoPorHash(r, hash, 20);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(std::string((const char *)c->bytesCodificados, c->tamanhoCodificado), ber);
    LiberarContextoCertificado(c);
    FecharRepositorioCertificados(r);

    EscreverArquivoInteiro(dir / "doc.txt", "assinado com BER");
    ArquivosEntrada registro;
    memset(&registro, 0, sizeof registro);
    snprintf(registro.Arquivo.Caminho, sizeof registro.Arquivo.Caminho, "%s", (dir / "doc.txt").c_str());
    snprintf(registro.IdCertificado, sizeof registro.IdCertificado, "%s", Sha1Hex(ber).c_str());
    char msg[600] = "";
    ASSERT_EQ(AssinarArquivo(&registro, dir.caminho.c_str(), msg, sizeof msg), 0) << msg;
    const std::string assinatura = LerArquivoInteiro(dir / "doc.txt.p7b");
    ASSERT_EQ(IniciarVerificacaoAssinatura(msg, sizeof msg), 0);
    ASSERT_GT(AtualizarVerificacaoAssinatura(1, (const unsigned char *)assinatura.data(), (uint32_t)assinatura.size(),
                                             msg, sizeof msg),
              0);
    ASSERT_GT(AtualizarVerificacaoAssinatura(0, (const unsigned char *)"assinado com BER", 16, msg, sizeof msg), 0);
    EXPECT_EQ(FinalizarVerificacaoAssinatura(Md5Hex("assinado com BER").c_str(), msg, sizeof msg), 0) << msg;
    // The certificate travels exactly as the store holds it (which the
    // peer's strict reading refuses, as it refuses the certificate itself).
    EXPECT_NE(assinatura.find(ber), std::string::npos);
}

// A signer's identifier names a certificate by issuer and serial number
// (as integers), or by key identifier: the subject key identifier
// extension, else the SHA-1 of the encoded public key information.
TEST(ContextoCertificado, SignerIdentifierNamesTheCertificate) {
    const CertificadoGerado semExtensao = Gerado();
    OpcoesCertificado o;
    o.titular = {{"CN", "Com Identificador"}};
    o.idChaveTitular = true;
    const CertificadoGerado comExtensao = GerarCertificado(o);
    PCCERT_CONTEXT sem = CriarContextoCertificado((const unsigned char *)semExtensao.der.data(), (int)semExtensao.der.size());
    PCCERT_CONTEXT com = CriarContextoCertificado((const unsigned char *)comExtensao.der.data(), (int)comExtensao.der.size());
    ASSERT_TRUE(sem && com);
    auto Sha1 = [](const DadosBinarios &d) {
        unsigned char h[20];
        unsigned int n = 0;
        EVP_Digest(d.bytes, d.tamanho, h, &n, EVP_sha1(), nullptr);
        return std::string((const char *)h, n);
    };
    std::string extensao;
    for (uint32_t i = 0; i < com->info->quantidadeExtensoes; i++)
        if (std::string(com->info->extensoes[i].oid) == "2.5.29.14")
            extensao.assign((const char *)com->info->extensoes[i].valor.bytes + 2, com->info->extensoes[i].valor.tamanho - 2);
    ASSERT_EQ(extensao.size(), 20u);
    unsigned char zero = 0;
    auto PorChave = [&](const std::string &id, const DadosCertificado *certificado) {
        std::string emissor(CodificarEmissorIdChave((const unsigned char *)id.data(), (uint32_t)id.size(), nullptr), '\0');
        CodificarEmissorIdChave((const unsigned char *)id.data(), (uint32_t)id.size(), (unsigned char *)&emissor[0]);
        DadosCertificado assinante;
        memset(&assinante, 0, sizeof assinante);
        assinante.emissor = {(uint32_t)emissor.size(), (unsigned char *)&emissor[0]};
        assinante.numeroSerie = {1, &zero};
        return IdentificaCertificado(&assinante, certificado);
    };
    EXPECT_EQ(PorChave(Sha1(sem->info->chavePublica), sem->info), 1);
    EXPECT_EQ(PorChave(extensao, com->info), 1);
    EXPECT_EQ(PorChave(Sha1(com->info->chavePublica), com->info), 0) << "the extension, when there is one";
    std::string outro = extensao;
    outro[19] ^= 1;
    EXPECT_EQ(PorChave(outro, com->info), 0);
    EXPECT_EQ(PorChave(extensao, sem->info), 0);
    // Issuer and serial number (least significant byte first).
    auto PorSerie = [&](const std::string &serie) {
        DadosCertificado assinante;
        memset(&assinante, 0, sizeof assinante);
        assinante.emissor = sem->info->emissor;
        assinante.numeroSerie = {(uint32_t)serie.size(), (unsigned char *)serie.data()};
        return IdentificaCertificado(&assinante, sem->info);
    };
    EXPECT_EQ(PorSerie(std::string("\x0A\x01", 2)), 1);
    EXPECT_EQ(PorSerie(std::string("\x0A\x01\x00\x00", 4)), 1);
    EXPECT_EQ(PorSerie(std::string("\x0A\x02", 2)), 0);
    EXPECT_EQ(PorSerie(std::string("\x0A", 1)), 0);
    EXPECT_EQ(IdentificaCertificado(com->info, sem->info), 0) << "another issuer";
    LiberarContextoCertificado(sem);
    LiberarContextoCertificado(com);
}

// Damaged bytes (each byte changed, every length cut) give either no
// context or one that holds them as given; the BER reading and its DER
// rewrite never read past them.
TEST(ContextoCertificado, DamagedBytesAreReadSafely) {
    const std::string ber = ComZeroNaSerie(Gerado());
    auto Conferir = [](const std::string &bytes) {
        // A block of its own, so that a read past its end shows.
        unsigned char *copia = (unsigned char *)malloc(bytes.size() ? bytes.size() : 1);
        memcpy(copia, bytes.data(), bytes.size());
        PCCERT_CONTEXT c = CriarContextoCertificado(copia, (int)bytes.size());
        if (c) {
            EXPECT_EQ(std::string((const char *)c->bytesCodificados, c->tamanhoCodificado), bytes);
            LiberarContextoCertificado(c);
        }
        free(copia);
    };
    for (size_t i = 0; i < ber.size(); i++) {
        for (unsigned char mascara : {0x80, 0xFF, 0x01}) {
            std::string b = ber;
            b[i] = (char)(b[i] ^ mascara);
            Conferir(b);
        }
        Conferir(ber.substr(0, i));
    }
}

// Every service that writes into the caller's room follows one rule: no
// room asks the size, a room one byte short fails with "more data" and the
// size, the exact size fits. The decoders take one whole encoding only.
TEST(ServicosCertificado, RoomRuleAndWholeEncodings) {
    const CertificadoGerado g = Gerado();
    PCCERT_CONTEXT ctx = CriarContextoCertificado((const unsigned char *)g.der.data(), (int)g.der.size());
    ASSERT_NE(ctx, nullptr);
    typedef std::function<int(const std::string &, void *, uint32_t *)> Servico;
    const Servico impressao = [ctx](const std::string &, void *saida, uint32_t *tamanho) {
        return ObterPropriedadeCertificado(ctx, PROPRIEDADE_HASH_SHA1, saida, tamanho);
    };
    const Servico nomeAlternativo = [](const std::string &e, void *saida, uint32_t *tamanho) {
        return DecodificarNomeAlternativo((const unsigned char *)e.data(), (uint32_t)e.size(), saida, tamanho);
    };
    const Servico valorNome = [](const std::string &e, void *saida, uint32_t *tamanho) {
        return DecodificarValorNome((const unsigned char *)e.data(), (uint32_t)e.size(), saida, tamanho);
    };
    const struct {
        const char *nome;
        std::string entrada;
        Servico servico;
    } casos[] = {
        {"thumbprint", "", impressao},
        {"alternative name: e-mail a@b", std::string("\x30\x05\x81\x03" "a@b", 7), nomeAlternativo},
        {"name value: UTF8String abc", std::string("\x0c\x03" "abc", 5), valorNome},
    };
    alignas(16) unsigned char area[512];
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nome);
        uint32_t tamanho = 7;
        ASSERT_EQ(c.servico(c.entrada, nullptr, &tamanho), 0);
        const uint32_t necessario = tamanho;
        ASSERT_GT(necessario, 0u);
        ASSERT_LE(necessario, sizeof area);
        tamanho = necessario - 1;
        EXPECT_EQ(c.servico(c.entrada, area, &tamanho), -1);
        EXPECT_EQ(UltimoErroCertificado(), ERRO_CERT_MAIS_DADOS);
        EXPECT_EQ(tamanho, necessario);
        EXPECT_EQ(c.servico(c.entrada, area, &tamanho), 0);
        EXPECT_EQ(tamanho, necessario);
        if (c.entrada.empty()) continue;
        // A byte over is no encoding; one short is OpenSSL's error.
        tamanho = sizeof area;
        EXPECT_EQ(c.servico(c.entrada + std::string(1, '\0'), area, &tamanho), -1);
        EXPECT_EQ(UltimoErroCertificado(), ERRO_CERT_CODIFICACAO);
        EXPECT_EQ(c.servico(c.entrada.substr(0, c.entrada.size() - 1), area, &tamanho), -1);
        EXPECT_NE(UltimoErroCertificado(), 0u);
    }
    uint32_t tamanho = sizeof area;
    ASSERT_EQ(nomeAlternativo(casos[1].entrada, area, &tamanho), 0);
    const NomeAlternativo *nome = (const NomeAlternativo *)area;
    ASSERT_EQ(nome->quantidade, 1u);
    EXPECT_EQ(nome->entradas[0].tipo, (uint32_t)NOME_ALT_EMAIL);
    EXPECT_STREQ((const char *)nome->entradas[0].valor.bytes, "a@b");
    tamanho = sizeof area;
    ASSERT_EQ(valorNome(casos[2].entrada, area, &tamanho), 0);
    EXPECT_EQ(((const ValorNome *)area)->tipoValor, (uint32_t)VALOR_RDN_UTF8);
    EXPECT_STREQ((const char *)((const ValorNome *)area)->valor.bytes, "abc");
    LiberarContextoCertificado(ctx);
}

}  // namespace
