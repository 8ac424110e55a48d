// The store folder: entries in file-name order, what is not a PEM
// certificate skipped, keys that count, and the search for a signature key.
#include <gtest/gtest.h>
#include <openssl/pem.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <time.h>

#include <cstdlib>

#include "VormelioCert.h"
#include "platform/cert_context.h"
#include "platform/cert_error.h"
#include "platform/certstore.h"
#include "signature/signature.h"
#include "support/certificates.h"
#include "support/fixtures.h"

namespace {

// Gives the simple display name as Windows-1252 bytes, so expected texts with accents are written
// as \xE9 rather than in UTF-8. The 200-byte area suits the short names of these tests, and a
// subject without any name leaves an empty string in it.
std::string Cn(PCCERT_CONTEXT c) {
    char nome[200];
    ObterNomeCertificado(c, NOME_EXIBICAO_SIMPLES, 0, nome, sizeof nome);
    return nome;
}

// Makes a certificate whose subject is one CN, so that name alone identifies it in the results.
// Keep the returned value when the same certificate must go into two files, since another call
// makes another certificate.
CertificadoGerado Com(const std::string &cn, const std::string &usoChave = "") {
    OpcoesCertificado o;
    o.titular = {{"CN", cn}};
    o.usoChave = usoChave;
    return GerarCertificado(o);
}

// Each entry probes one rule of the listing, and the expected vector holds both the order and
// whether a key can be acquired. Entries without a usable key must still be listed, with false.
TEST(RepositorioCertificados, EntriesInFileNameOrderWithTheirKeys) {
    PastaTemporaria dir;
    // Declared after dir, so it is destroyed first, while the folder that holds the store still
    // exists.
    RepositorioTemporario repositorio(dir / "My");
    repositorio.Adicionar("b.pem", Com("Segundo"));
    repositorio.Adicionar("B.pem", Com("Primeiro"));         // byte order: 'B' before 'b'
    CertificadoGerado cifrada = Com("Chave Cifrada");
    // The file gets the encrypted form of the key in place of the plain one. Such a key does not
    // count, so the entry is expected with false, the same as one with no key at all.
    cifrada.chavePem = cifrada.chaveCifradaPem;
    repositorio.Adicionar("c.pem", cifrada);
    repositorio.Adicionar("d.crt", Com("Sem Chave"), false);  // any file name
    EscreverArquivoInteiro(dir / "My/a.txt", "nada aqui");     // not PEM: skipped
    repositorio.Adicionar(".oculto.pem", Com("Oculto"));      // hidden: skipped
    mkdir((dir / "My/e.pem").c_str(), 0700);                   // a folder: skipped

    RepositorioCertificados *r = AbrirRepositorioCertificados("My");
    ASSERT_NE(r, nullptr);
    std::vector<std::pair<std::string, bool>> vistos;
    // The previous context goes back into the call that fetches the next one, starting from null,
    // so the loop body never releases c. The key is a separate object and has to be released in
    // the body.
    for (PCCERT_CONTEXT c = EnumerarCertificados(r, nullptr); c; c = EnumerarCertificados(r, c)) {
        ChavePrivada *chave = nullptr;
        bool temChave = AdquirirChavePrivada(c, &chave, nullptr) == 0;
        if (chave) LiberarChavePrivada(chave);
        vistos.push_back({Cn(c), temChave});
    }
    // The null that ends the loop also sets the last error, so it is read here, before the store
    // is closed or anything else can replace it.
    EXPECT_EQ(UltimoErroCertificado(), ERRO_CERT_NAO_ACHADO) << "the end of the store";
    std::vector<std::pair<std::string, bool>> esperados = {
        {"Primeiro", true}, {"Segundo", true}, {"Chave Cifrada", false}, {"Sem Chave", false}};
    EXPECT_EQ(vistos, esperados);
    EXPECT_EQ(FecharRepositorioCertificados(r), 0);
}

// Which files give certificates: the first certificate of each PEM file;
// not hidden files, DER files, trusted-certificate blocks, the second
// certificate of a file, nor a certificate that an earlier file already
// gave (whose key it may add).
TEST(RepositorioCertificados, WhichFilesAndCertificatesAreRead) {
    PastaTemporaria dir;
    RepositorioTemporario repositorio(dir / "My");
    CertificadoGerado a = Com("Primeiro Do Arquivo"), b = Com("Segundo Do Arquivo"), oculto = Com("Oculto"),
                      der = Com("Em DER"), repetido = Com("Repetido"), chaveDepois = Com("Chave Depois");
    // Only the first certificate may be listed. The key after the second certificate still belongs
    // to the first, hence true for "Primeiro Do Arquivo".
    EscreverArquivoInteiro(dir / "My/1_dois.pem", a.certificadoPem + b.certificadoPem + a.chavePem);
    repositorio.Adicionar(".2_oculto.pem", oculto);
    EscreverArquivoInteiro(dir / "My/3_der.cer", der.der);
    // The same certificate in two files must give one entry, not two.
    repositorio.Adicionar("4_repetido.pem", repetido);
    repositorio.Adicionar("5_repetido_de_novo.pem", repetido);
    // The certificate is first met without its key, and the next file repeats it with the key. One
    // entry is expected, in the place of file 6 and with the key from file 7.
    repositorio.Adicionar("6_chave_depois.pem", chaveDepois, false);
    repositorio.Adicionar("7_chave_depois_com_chave.pem", chaveDepois);
    // A trusted-certificate block is not a certificate block.
    CertificadoGerado confiavel = Com("Confiavel");
    // The BIO reads straight from the string's memory without copying it, so the string must live
    // until the BIO is freed.
    BIO *bio = BIO_new_mem_buf(confiavel.certificadoPem.data(), (int)confiavel.certificadoPem.size());
    X509 *x509 = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr);
    BIO_free(bio);
    bio = BIO_new(BIO_s_mem());
    // Writing with the AUX variant gives the block its "TRUSTED CERTIFICATE" label, around the
    // same certificate.
    ASSERT_EQ(PEM_write_bio_X509_AUX(bio, x509), 1);
    char *dados = nullptr;
    // The pointer leads into the BIO's own buffer, so the text is copied into a string before the
    // BIO is freed.
    long n = BIO_get_mem_data(bio, &dados);
    const std::string pemConfiavel(dados, (size_t)n);
    BIO_free(bio);
    X509_free(x509);
    // Without this label the file would hold an ordinary certificate, and its absence from the
    // store would be expected for no reason.
    ASSERT_NE(pemConfiavel.find("BEGIN TRUSTED CERTIFICATE"), std::string::npos);
    EscreverArquivoInteiro(dir / "My/3_confiavel.pem", pemConfiavel + confiavel.chavePem);
    // A key before the certificate in its file counts as well.
    CertificadoGerado chaveAntes = Com("Chave Antes");
    EscreverArquivoInteiro(dir / "My/8_chave_antes.pem", chaveAntes.chavePem + chaveAntes.certificadoPem);

    RepositorioCertificados *r = AbrirRepositorioCertificados("My");
    ASSERT_NE(r, nullptr);
    std::vector<std::pair<std::string, bool>> vistos;
    int passos = 0;
    for (PCCERT_CONTEXT c = EnumerarCertificados(r, nullptr); c && passos < 20; c = EnumerarCertificados(r, c)) {
        ChavePrivada *chave = nullptr;
        bool temChave = AdquirirChavePrivada(c, &chave, nullptr) == 0;
        if (chave) LiberarChavePrivada(chave);
        vistos.push_back({Cn(c), temChave});
        if (++passos == 20) LiberarContextoCertificado(c);
    }
    // Four entries come out of nine files. The numbers that begin the file names fix their order.
    std::vector<std::pair<std::string, bool>> esperados = {
        {"Primeiro Do Arquivo", true}, {"Repetido", true}, {"Chave Depois", true}, {"Chave Antes", true}};
    EXPECT_EQ(vistos, esperados);
    // Being absent from the listing is not enough: a search by hash must not find these
    // certificates either, including the second one of a file that was read.
    for (const CertificadoGerado *ausente : {&b, &oculto, &der, &confiavel}) {
        unsigned char hash[20];
        // Two hex digits make one byte: i = 0 takes digits 0 and 1, i = 19 takes digits 38 and 39,
        // and "A3" becomes 163.
        for (size_t i = 0; i < 20; i++) hash[i] = (unsigned char)std::stoi(ausente->sha1Hex.substr(2 * i, 2), nullptr, 16);
        EXPECT_EQ(ProcurarCertificadoPorHash(r, hash, 20), nullptr);
    }
    EXPECT_EQ(ProcurarCertificadoPorTitular(r, "Segundo Do Arquivo"), nullptr);
    EXPECT_EQ(FecharRepositorioCertificados(r), 0);
}

// A store whose folder does not exist opens as an empty store, whereas a name that is not a plain
// folder name gives null.
TEST(RepositorioCertificados, MissingFolderIsEmptyAndOtherNamesAreSiblings) {
    PastaTemporaria dir;
    RepositorioTemporario repositorio(dir / "My");
    // rmdir removes only an empty folder, so this must come before anything is added to the store.
    rmdir((dir / "My").c_str());
    RepositorioCertificados *r = AbrirRepositorioCertificados("My");
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(EnumerarCertificados(r, nullptr), nullptr);
    FecharRepositorioCertificados(r);
    // Another store lies beside "My".
    mkdir((dir / "Root").c_str(), 0700);
    CertificadoGerado raiz = Com("Raiz");
    EscreverArquivoInteiro(dir / "Root/raiz.pem", raiz.certificadoPem);
    r = AbrirRepositorioCertificados("Root");
    ASSERT_NE(r, nullptr);
    PCCERT_CONTEXT c = EnumerarCertificados(r, nullptr);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(Cn(c), "Raiz");
    LiberarContextoCertificado(c);
    FecharRepositorioCertificados(r);
    // An empty name, a step to the parent folder and a path with a slash are refused, which keeps
    // each store directly beside the others.
    for (const char *nome : {"", "..", "a/b"}) EXPECT_EQ(AbrirRepositorioCertificados(nome), nullptr) << nome;
    // Without the variable, the store is under the home folder.
    unsetenv(VARIAVEL_REPOSITORIO_MY);
    char pasta[4096];
    const char *home = getenv("HOME");
    // The old value is copied because setenv may invalidate the pointer that getenv returned.
    // Afterwards home serves only to tell whether the variable existed.
    std::string homeAnterior = home ? home : "";
    setenv("HOME", dir.caminho.c_str(), 1);
    int nomeada = PastaRepositorio("My", pasta, sizeof pasta);
    if (home) setenv("HOME", homeAnterior.c_str(), 1);
    else unsetenv("HOME");
    // HOME is put back before this check, since a failed ASSERT leaves the test at once and would
    // pass the changed variable on to later tests.
    ASSERT_EQ(nomeada, 0);
    EXPECT_EQ(std::string(pasta), dir.caminho + "/.local/share/vormelio/certs/My");
}

// The subject search ignores case, accented letters included: the subject's
// UTF-8 is compared as the host's Windows-1252 text.
TEST(RepositorioCertificados, SubjectSearchIgnoresTheCaseOfAccentedLetters) {
    PastaTemporaria dir;
    RepositorioTemporario repositorio(dir / "My");
    repositorio.Adicionar("1.pem", Com("Jose Avila"));
    repositorio.Adicionar("2.pem", Com("Jos\xC3\xA9 \xC3\x81vila"));   // José Ávila
    // The whole subject is searched, however long.
    OpcoesCertificado longo;
    // The text searched for lies after a value of 5,000 characters, so a search in a name cut to a
    // fixed size would miss it.
    longo.titular = {{"OU", std::string(5000, 'u')}, {"OU", "Fim de um nome longo"}, {"CN", "Nome Longo"}};
    repositorio.Adicionar("3.pem", GerarCertificado(longo));
    RepositorioCertificados *r = AbrirRepositorioCertificados("My");
    ASSERT_NE(r, nullptr);
    // Case is ignored but accents are not. \xC9 and \xE9 are the two cases of one letter and
    // match, while "jos\xE9 avila" finds nothing: its \xE9 rules out "Jose Avila" and its plain a
    // rules out the other.
    struct Caso {
        const char *texto;
        const char *achado;   // its subject's display name (Windows-1252), or null
    } casos[] = {
        {"JOS\xC9 \xC1VILA", "Jos\xE9 \xC1vila"},
        {"jos\xE9 \xE1vila", "Jos\xE9 \xC1vila"},
        {"\xE1vila", "Jos\xE9 \xC1vila"},
        {"JOSE AVILA", "Jose Avila"},
        {"jos\xE9 avila", nullptr},
        {"fim de um nome longo", "Nome Longo"},
    };
    for (const Caso &k : casos) {
        SCOPED_TRACE(k.texto);
        PCCERT_CONTEXT c = ProcurarCertificadoPorTitular(r, k.texto);
        if (!k.achado) {
            EXPECT_EQ(c, nullptr);
            EXPECT_EQ(UltimoErroCertificado(), ERRO_CERT_NAO_ACHADO);
            continue;
        }
        ASSERT_NE(c, nullptr);
        // The name shown need not be the text found: the last case matches an OU, and the display
        // name is the CN.
        EXPECT_EQ(Cn(c), k.achado);
        LiberarContextoCertificado(c);
    }
    FecharRepositorioCertificados(r);
}

// Every file before 4.pem fails one condition: no key usage, a usage that also allows key
// encipherment, or no key. nonRepudiation beside digitalSignature is accepted, and 5.pem would fit
// too but comes later.
TEST(RepositorioCertificados, SignatureKeyIsTheFirstWithSignatureOnlyUsage) {
    PastaTemporaria dir;
    RepositorioTemporario repositorio(dir / "My");
    repositorio.Adicionar("1.pem", Com("Sem Uso"));
    repositorio.Adicionar("2.pem", Com("Troca", "digitalSignature,keyEncipherment"));
    repositorio.Adicionar("3.pem", Com("Assinatura Sem Chave", "digitalSignature"), false);
    repositorio.Adicionar("4.pem", Com("Assinatura", "digitalSignature,nonRepudiation"));
    repositorio.Adicionar("5.pem", Com("Outra Assinatura", "digitalSignature"));
    RepositorioCertificados *r = AbrirRepositorioCertificados("My");
    ASSERT_NE(r, nullptr);
    PCCERT_CONTEXT c = AcharCertificadoAssinatura(r);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(Cn(c), "Assinatura");
    LiberarContextoCertificado(c);
    FecharRepositorioCertificados(r);
}

}  // namespace

namespace {

// The validity period read from both time forms (UTCTime up to 2049,
// GeneralizedTime before 1950 and from 2050 on), its ends included.
TEST(RepositorioCertificados, ValidityPeriodInBothTimeForms) {
    // The L suffix keeps the products in long: 90 * ano is 2,838,240,000 seconds, more than a
    // 32-bit int holds. Leap days are left out, so the spans are a few weeks short of calendar
    // years.
    const long ano = 365L * 86400;
    // Sixty years ahead falls after 2049, and ninety years back falls before 1950 only while the
    // clock reads earlier than late 2039. Each span contains the present, which the last check of
    // the loop needs.
    struct Caso {
        const char *nome;
        long inicio, fim;   // relative to now
    } casos[] = {
        {"UTCTime", -86400, ano},
        {"GeneralizedTime end", -86400, 60 * ano},
        {"GeneralizedTime start", -90 * ano, 10 * ano},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        OpcoesCertificado o;
        o.inicioSegundos = c.inicio;
        o.fimSegundos = c.fim;
        // Clock readings before and after the making bracket the moment from which the offsets
        // were counted.
        const int64_t antes = (int64_t)time(nullptr);
        CertificadoGerado g = GerarCertificado(o);
        const int64_t depois = (int64_t)time(nullptr);
        PCCERT_CONTEXT ctx = CriarContextoCertificado((const unsigned char *)g.der.data(), (int)g.der.size());
        ASSERT_NE(ctx, nullptr);
        // This points into the context, so the context is released only after the last use of
        // info.
        const DadosCertificado *info = ctx->info;
        // The dates stand where they were asked, counted from a moment of
        // the key's and certificate's making (which may take seconds on a
        // busy machine), give or take a second.
        EXPECT_GE(info->inicioValidade, antes + c.inicio - 1);
        EXPECT_LE(info->inicioValidade, depois + c.inicio + 1);
        EXPECT_GE(info->fimValidade, antes + c.fim - 1);
        EXPECT_LE(info->fimValidade, depois + c.fim + 1);
        // The result is -1 before the period, 0 within it and 1 after it. One second outside each
        // end shows that the ends themselves belong to the period.
        EXPECT_EQ(VerificarValidadeTempo(info->inicioValidade - 1, info), -1);
        EXPECT_EQ(VerificarValidadeTempo(info->inicioValidade, info), 0);
        EXPECT_EQ(VerificarValidadeTempo(info->fimValidade, info), 0);
        EXPECT_EQ(VerificarValidadeTempo(info->fimValidade + 1, info), 1);
        // Zero stands for the current time, not for 1970. The first case tells them apart, because
        // 1970 lies before its start and would give -1.
        EXPECT_EQ(VerificarValidadeTempo(0, info), 0) << "now";
        LiberarContextoCertificado(ctx);
    }
}

}  // namespace
