// Signing of input files: signatures identical to the openssl command
// line's, verified by it, certificate choice, file names and failures.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>

#include "common/errno_texts.h"
#include "signature/signature.h"
#include "signature_store.h"
#include "support/fixtures.h"

namespace {

struct Assinatura {
    int resultado;
    std::string msg;
    ArquivosEntrada registro;
};

// Plants a mark in both places the call can write: "anterior" as the record's signature path and
// "intocada" in the message buffer. A mark that is still there afterwards shows that the call left
// that place alone, which is how the tests tell a recorded path from an unrecorded one.
Assinatura Assinar(const std::string &arquivo, const std::string &id, const std::string &pasta) {
    Assinatura a;
    memset(&a.registro, 0, sizeof a.registro);
    snprintf(a.registro.Arquivo.Caminho, sizeof a.registro.Arquivo.Caminho, "%s", arquivo.c_str());
    snprintf(a.registro.IdCertificado, sizeof a.registro.IdCertificado, "%s", id.c_str());
    strcpy(a.registro.Assinatura.Caminho, "anterior");
    char msg[600] = "intocada";
    a.resultado = AssinarArquivo(&a.registro, pasta.c_str(), msg, sizeof msg);
    a.msg = msg;
    return a;
}

// i * 131 alone would repeat every 256 bytes; adding i / 251 shifts it, so neighbouring blocks
// differ and one lost or read twice would change the content. Bytes(4) gives 00 83 0A 89: index 2
// would hold 262 & 0xFF = 06, but the line end replaces it. Sizes up to 3 get no line end.
std::string Bytes(size_t n) {
    std::string s(n, '\0');
    for (size_t i = 0; i < n; i++) s[i] = (char)((i * 131 + i / 251) & 0xFF);
    if (n > 3) s[n / 2] = '\n';  // a line end must not become CRLF
    return s;
}

std::string Maiusculas(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return (char)toupper(c); });
    return s;
}

// The store is shared by the whole run and is only read here; the folder belongs to a single test,
// because gtest builds a new fixture object for each.
class AssinarArquivoTeste : public ::testing::Test {
protected:
    const LojaPadrao &loja = Loja();
    PastaTemporaria dir;
};

// Our file and openssl's can agree byte for byte only because neither holds signed attributes, and
// so no signing time. openssl then verifies ours too, with the input file passed separately as the
// detached content.
TEST_F(AssinarArquivoTeste, SignatureIsTheCommandLinesDetachedMd5SignatureAndVerifies) {
    if (!TemOpenssl()) GTEST_SKIP() << "openssl command line not found (PEER_OPENSSL)";
    // Sizes around the 20,000-byte blocks, and an empty file.
    for (size_t tamanho : {0u, 1u, 19999u, 20000u, 20001u, 40000u, 100003u}) {
        SCOPED_TRACE(tamanho);
        std::string arquivo = dir / ("dados" + std::to_string(tamanho) + ".bin");
        EscreverArquivoInteiro(arquivo, Bytes(tamanho));
        Assinatura a = Assinar(arquivo, loja.certificados.at("valido").sha1Hex, dir.caminho);
        ASSERT_EQ(a.resultado, 0) << a.msg;
        EXPECT_EQ(a.msg, "intocada");
        std::string caminho = dir.caminho + "\\dados" + std::to_string(tamanho) + ".bin.p7b";
        EXPECT_STREQ(a.registro.Assinatura.Caminho, caminho.c_str());
        std::string nossa = LerArquivoInteiro(dir / ("dados" + std::to_string(tamanho) + ".bin.p7b"));
        EXPECT_EQ(nossa, AssinarComOpenssl(loja.entradas.at("valido"), arquivo));
        // -noverify leaves out the check of the signer's certificate, so status 0 speaks for
        // signature and content alone; -binary keeps openssl from translating line ends.
        EXPECT_EQ(Openssl("smime -verify -binary -inform DER -in '" + dir / ("dados" + std::to_string(tamanho) +
                          ".bin.p7b") + "' -content '" + arquivo + "' -noverify -out /dev/null"),
                  0);
    }
}

// Searches openssl's printed form of the signature, so the spaces and line breaks in the expected
// strings follow the layout of its printer and must match it exactly.
TEST_F(AssinarArquivoTeste, StructureIsDetachedMd5WithoutSignedAttributes) {
    if (!TemOpenssl()) GTEST_SKIP() << "openssl command line not found (PEER_OPENSSL)";
    std::string arquivo = dir / "nota.xml";
    EscreverArquivoInteiro(arquivo, "<nota>1</nota>\n");
    ASSERT_EQ(Assinar(arquivo, "Assinante Valido", dir.caminho).resultado, 0);
    std::string assinatura = dir / "nota.xml.p7b";
    std::string impresso, arvore;
    ASSERT_EQ(Openssl("cms -cmsout -print -inform DER -in '" + assinatura + "'", &impresso), 0) << impresso;
    EXPECT_NE(impresso.find("contentType: pkcs7-signedData"), std::string::npos) << impresso;
    EXPECT_NE(impresso.find("digestAlgorithms:\n        algorithm: md5 (1.2.840.113549.2.5)\n"), std::string::npos)
        << impresso;
    EXPECT_NE(impresso.find("eContentType: pkcs7-data"), std::string::npos);
    EXPECT_NE(impresso.find("eContent: <ABSENT>"), std::string::npos);
    EXPECT_NE(impresso.find("crls:\n      <ABSENT>\n"), std::string::npos);
    // One signer: MD5, no signed and no unsigned attributes.
    size_t assinantes = impresso.find("signerInfos:");
    ASSERT_NE(assinantes, std::string::npos);
    std::string assinante = impresso.substr(assinantes);
    EXPECT_NE(assinante.find("digestAlgorithm: \n          algorithm: md5 (1.2.840.113549.2.5)"), std::string::npos)
        << assinante;
    EXPECT_NE(assinante.find("signedAttrs:\n          <ABSENT>"), std::string::npos);
    EXPECT_NE(assinante.find("unsignedAttrs:\n          <ABSENT>"), std::string::npos);
    // Both searches must stop at the same place: the first version in the signer part is 1, the
    // CMS number for a signer named by issuer and serial number.
    EXPECT_EQ(assinante.find("version: 1", 0), assinante.find("version:"));
    EXPECT_EQ(assinante.find("signerInfos:", 1), std::string::npos);
    ASSERT_EQ(Openssl("asn1parse -inform DER -in '" + assinatura + "'", &arvore), 0);
    EXPECT_EQ(arvore.rfind(":md5\n") != std::string::npos, true);
    // The certificate travels byte for byte.
    std::string bytes = LerArquivoInteiro(assinatura);
    EXPECT_NE(bytes.find(loja.certificados.at("valido").der), std::string::npos);
    EXPECT_EQ(Openssl("smime -verify -binary -inform DER -in '" + assinatura + "' -content '" + arquivo +
                      "' -noverify -out /dev/null"),
              0);
    // One flipped byte of the content makes the peer refuse it.
    EscreverArquivoInteiro(arquivo, "<nota>2</nota>\n");
    // The new text is as long as the old, so only its digest differs. Status 4 is openssl's answer
    // to a message it could not verify; a bad option or an unreadable file ends with another
    // status.
    EXPECT_EQ(Openssl("smime -verify -binary -inform DER -in '" + assinatura + "' -content '" + arquivo +
                      "' -noverify -out /dev/null"),
              4);
}

// Exactly 40 hexadecimal digits, in either case, are looked up as a SHA-1 thumbprint and nothing
// else; other texts are searched for in the subjects. Comparing with openssl's signature from the
// expected entry proves which certificate and key were used.
TEST_F(AssinarArquivoTeste, IdentifierChoosesTheCertificate) {
    if (!TemOpenssl()) GTEST_SKIP() << "openssl command line not found (PEER_OPENSSL)";
    std::string arquivo = dir / "doc.txt";
    EscreverArquivoInteiro(arquivo, "conteudo");
    const std::string hexa = HexaNoTitular;
    const std::string sha1 = loja.certificados.at("valido").sha1Hex;
    std::string misto = sha1;
    // Raises the letters at even positions only: ab12cd would become Ab12Cd.
    for (size_t i = 0; i < misto.size(); i += 2) misto[i] = (char)toupper((unsigned char)misto[i]);
    // The digits are part of the subject of "hexa", so 39 or 41 of them find it by text, while 40
    // go to the thumbprint search and fail with C4524 instead of C4526. "JOAO DA SILVA" fits two
    // subjects, and 02_silva_sauro.pem sorts before 03_silva.pem.
    struct Caso {
        std::string id;
        std::string certificado;   // expected signer, or "" for a failure
        std::string mensagem;      // expected message on failure
    } casos[] = {
        {sha1, "valido", ""},
        {Maiusculas(sha1), "valido", ""},
        {misto, "valido", ""},
        {loja.certificados.at("silva").sha1Hex, "silva", ""},
        // Searched only as a thumbprint, although a subject holds the text.
        {hexa.substr(0, 40), "", "E#C4524: N\xE3o achou o certificado com SHA1: " + hexa.substr(0, 40) + "\n"},
        // 39 and 41 digits, and 40 characters with a non-digit, are subject texts.
        {hexa.substr(0, 39), "hexa", ""},
        {hexa.substr(0, 41), "hexa", ""},
        {hexa.substr(0, 39) + "g", "", "E#C4526: N\xE3o achou o certificado de " + hexa.substr(0, 39) + "g\n"},
        // Subject text without regard to case; the first entry in file-name order wins.
        {"assinante VALIDO", "valido", ""},
        {"JOAO DA SILVA", "silva_sauro", ""},
        {"Silva,", "", "E#C4526: N\xE3o achou o certificado de Silva,\n"},
        {"Ninguem", "", "E#C4526: N\xE3o achou o certificado de Ninguem\n"},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.id);
        // Removes the signature of the case before; otherwise a failing case would seem to have
        // left a file.
        unlink((dir / "doc.txt.p7b").c_str());
        Assinatura a = Assinar(arquivo, c.id, dir.caminho);
        if (c.certificado.empty()) {
            EXPECT_EQ(a.resultado, -1);
            EXPECT_EQ(a.msg, c.mensagem);
            EXPECT_STREQ(a.registro.Assinatura.Caminho, "anterior");
            EXPECT_FALSE(ArquivoExiste(dir / "doc.txt.p7b"));
        } else {
            ASSERT_EQ(a.resultado, 0) << a.msg;
            EXPECT_EQ(LerArquivoInteiro(dir / "doc.txt.p7b"), AssinarComOpenssl(loja.entradas.at(c.certificado), arquivo));
        }
    }
}

// The signature is named after what follows the last folder or drive of the input path, plus
// ".p7b". The drive letter does not change which file is read: "E:nota.xml" opens nota.xml in the
// working folder.
TEST_F(AssinarArquivoTeste, SignatureFileIsNamedAfterTheInputFile) {
    std::string pasta = dir / "saida";
    mkdir(pasta.c_str(), 0700);
    mkdir((dir / "entrada").c_str(), 0700);
    EscreverArquivoInteiro(dir / "entrada/nota.xml", "a");
    EscreverArquivoInteiro(dir / "nota.xml", "b");
    char anterior[4096];
    // chdir acts on the whole process, so the old folder is kept and set again at the end. In
    // between, the relative names of the cases are resolved inside dir.
    ASSERT_TRUE(getcwd(anterior, sizeof anterior));
    ASSERT_EQ(chdir(dir.caminho.c_str()), 0);
    struct Caso {
        std::string entrada;
        std::string conteudo;
    } casos[] = {
        {"E:entrada\\nota.xml", "a"},      // drive and folders
        {dir.caminho + "/entrada/nota.xml", "a"},
        {"E:nota.xml", "b"},                // a drive without '\'
        {"nota.xml", "b"},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.entrada);
        // Written over an existing signature file of the same name.
        EscreverArquivoInteiro(pasta + "/nota.xml.p7b", "velho");
        Assinatura a = Assinar(c.entrada, "Assinante Valido", pasta);
        ASSERT_EQ(a.resultado, 0) << a.msg;
        EXPECT_EQ(std::string(a.registro.Assinatura.Caminho), pasta + "\\nota.xml.p7b");
        std::string assinatura = LerArquivoInteiro(pasta + "/nota.xml.p7b");
        EXPECT_GT(assinatura.size(), 1000u);
        EXPECT_EQ(assinatura[0], '\x30');
        EXPECT_NE(assinatura, "velho");
    }
    ASSERT_EQ(chdir(anterior), 0);
}

// The first case has two faults, no key and no input file, and must report the key, which pins the
// order of the steps.
TEST_F(AssinarArquivoTeste, FailuresReportTheirMessageAndLeaveNoFile) {
    std::string arquivo = dir / "doc.txt";
    EscreverArquivoInteiro(arquivo, "conteudo");
    std::string ausente = dir / "nao_existe.txt";
    std::string pastaAusente = dir / "sem_pasta";
    std::string pastaEntrada = dir / "doc.txt.d";
    mkdir(pastaEntrada.c_str(), 0700);
    // A missing folder of that many characters, in names the system takes.
    auto Pasta = [&](size_t tamanho) {
        // Puts a '/' wherever the length so far is a multiple of 100, which keeps each name short
        // enough for the system, so that the missing folder is what fails. '\' and "doc.txt.p7b"
        // then add 12 characters: 288 gives a path of 300, 289 one of 301.
        std::string p = dir / "ausente";
        while (p.size() < tamanho) p += p.size() % 100 == 0 ? '/' : 'p';
        return p;
    };
    // The path stays in the record only when creating the signature file is what failed. A path
    // that is too long, or a failure up to the reading of the input, leaves "anterior" there.
    struct Caso {
        const char *nome;
        std::string entrada, id, pasta;
        std::string inicio;          // the message begins with this
        bool caminhoNoRegistro;      // the record holds the signature's path afterwards
    } casos[] = {
        // No key: fails before the input file is looked at.
        {"sem chave", ausente, "Sem Chave", dir.caminho, "E#C4503: Erro ", false},
        {"chave de outro certificado", arquivo, "Chave Errada", dir.caminho, "E#C4503: Erro ", false},
        // A certificate without names, and one with a display name but an empty subject.
        {"sem nome", arquivo, loja.certificados.at("sem_nome").sha1Hex, dir.caminho,
         "E#C4501: Erro 2148081668 ao executar CertGetNameString(CERT_NAME_SIMPLE_DISPLAY_TYPE)!\n", false},
        {"titular vazio", arquivo, loja.certificados.at("so_email").sha1Hex, dir.caminho,
         "E#C4502: Erro 2148081668 ao executar CertGetNameString(CERT_NAME_RDN_TYPE)!\n", false},
        {"arquivo ausente", ausente, "Assinante Valido", dir.caminho,
         "E#C4506: Erro 2 na abertura do arquivo " + ausente + "\n" + MensagensErrno(2), false},
        // A folder opens for reading; its first read fails.
        {"pasta como entrada", pastaEntrada, "Assinante Valido", dir.caminho,
         "E#C4510: Erro 21 de leitura no arquivo " + pastaEntrada + "\n" + MensagensErrno(21), false},
        {"pasta ausente", arquivo, "Assinante Valido", pastaAusente,
         "E#C4513: Erro 2 ao tentar criar " + pastaAusente + "\\doc.txt.p7b\n" + MensagensErrno(2), true},
        // 300 characters fit the record (the folder is missing); 301 do not.
        {"caminho de 300", arquivo, "Assinante Valido", Pasta(288),
         "E#C4513: Erro 2 ao tentar criar " + Pasta(288) + "\\doc.txt.p7b\n", true},
        {"caminho de 301", arquivo, "Assinante Valido", Pasta(289),
         "E#C4516: O caminho do arquivo de assinatura de " + arquivo + " excede 300 caracteres!\n", false},
        {"caminho longo", arquivo, "Assinante Valido", std::string(290, 'p'),
         "E#C4516: O caminho do arquivo de assinatura de " + arquivo + " excede 300 caracteres!\n", false},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        Assinatura a = Assinar(c.entrada, c.id, c.pasta);
        EXPECT_EQ(a.resultado, -1);
        EXPECT_EQ(a.msg.substr(0, c.inicio.size()), c.inicio) << a.msg;
        EXPECT_EQ(std::string(a.registro.Assinatura.Caminho) != "anterior", c.caminhoNoRegistro);
        EXPECT_FALSE(ArquivoExiste(dir / "doc.txt.p7b"));
        EXPECT_FALSE(ArquivoExiste(dir / "nao_existe.txt.p7b"));
        EXPECT_FALSE(ArquivoExiste(dir / "doc.txt.d.p7b"));
    }
    // The system's text follows the code after a line break.
    Assinatura a = Assinar(arquivo, "Sem Chave", dir.caminho);
    EXPECT_NE(a.msg.find("!\n"), std::string::npos);
    // The system's text starts two places after the '!', so this asks for at least two characters
    // of it: with '!' at 50 the text starts at 52 and the size must be 54 or more.
    EXPECT_GT(a.msg.size(), a.msg.find("!\n") + 3) << a.msg;
}

// The call is told of 10 of the 12 bytes. Nine characters and the terminator fill them, and the
// 'Z' at index 10 shows that nothing was written beyond. The input "x" need not exist, because the
// certificate is looked up first.
TEST_F(AssinarArquivoTeste, MessageIsCutToTheBuffer) {
    ArquivosEntrada r;
    memset(&r, 0, sizeof r);
    strcpy(r.Arquivo.Caminho, "x");
    strcpy(r.IdCertificado, "Ninguem");
    char msg[12];
    memset(msg, 'Z', sizeof msg);
    EXPECT_EQ(AssinarArquivo(&r, dir.caminho.c_str(), msg, 10), -1);
    EXPECT_STREQ(msg, "E#C4526: ");
    EXPECT_EQ(msg[10], 'Z');
}

// The input lies in the ordinary folder, so only the writing of the signature can meet the full
// file system. A file left there under the signature's name could be taken for a complete one.
TEST_F(AssinarArquivoTeste, FailedWriteRemovesThePartialFile) {
    // The signature's folder is a full file system that refuses every write.
    SistemaPequeno sistema(64 * 1024, true);
    if (!sistema.montado) GTEST_SKIP() << sistema.motivo;
    std::string arquivo = dir / "cheio.txt";
    EscreverArquivoInteiro(arquivo, "conteudo");
    Assinatura a = Assinar(arquivo, "Assinante Valido", sistema.pasta);
    EXPECT_EQ(a.resultado, -1);
    std::string inicio = "E#C4514: Erro 28 ao gravar em " + sistema.pasta + "\\cheio.txt.p7b\n";
    EXPECT_EQ(a.msg.substr(0, inicio.size()), inicio) << a.msg;
    EXPECT_FALSE(ArquivoExiste(sistema / "cheio.txt.p7b"));
}

TEST_F(AssinarArquivoTeste, FileShorterThanItsSizeFails) {
    // Files of /sys report a size larger than what they hold, as a file
    // that shrank after its size was taken.
    const char *candidatos[] = {"/sys/kernel/mm/transparent_hugepage/enabled", "/sys/kernel/profiling",
                                "/sys/power/state", "/sys/kernel/uevent_seqnum"};
    std::string escolhido;
    // Takes the first candidate that can be read and holds fewer bytes than stat reports; which
    // ones do depends on the running system.
    for (const char *c : candidatos) {
        struct stat st;
        if (stat(c, &st) == 0 && st.st_size > 0 && access(c, R_OK) == 0 &&
            (off_t)LerArquivoInteiro(c).size() < st.st_size) {
            escolhido = c;
            break;
        }
    }
    if (escolhido.empty()) GTEST_SKIP() << "no file that reads shorter than its size";
    Assinatura a = Assinar(escolhido, "Assinante Valido", dir.caminho);
    EXPECT_EQ(a.resultado, -1);
    // The text before the name has 19 characters and the name is compared without its last one, so
    // 19 + n - 1 = 18 + n. For /sys/power/state n is 16, and 34 characters are compared.
    EXPECT_EQ(a.msg.substr(0, 18 + escolhido.size()), "E#C4515: O arquivo " + escolhido.substr(0, escolhido.size() - 1))
        << a.msg;
    EXPECT_NE(a.msg.find("terminou antes do fim esperado"), std::string::npos) << a.msg;
    EXPECT_STREQ(a.registro.Assinatura.Caminho, "anterior");
}

// Each call follows the variable as it is set at that moment. A path that is a plain file is an
// error of the store itself, while a missing folder ends in the ordinary message for a certificate
// not found.
TEST_F(AssinarArquivoTeste, StoreThatCannotBeReadFails) {
    std::string arquivo = dir / "doc.txt";
    EscreverArquivoInteiro(arquivo, "conteudo");
    const char *anterior = getenv("VORMELIO_CERT_STORE");
    // Copied at once, because setenv may invalidate the text getenv points to; a variable that is
    // not set comes back as a null pointer.
    std::string guardado = anterior ? anterior : "";
    setenv("VORMELIO_CERT_STORE", arquivo.c_str(), 1);  // a file, not a folder
    Assinatura a = Assinar(arquivo, "Assinante Valido", dir.caminho);
    setenv("VORMELIO_CERT_STORE", (dir / "ausente").c_str(), 1);  // a missing folder: an empty store
    Assinatura b = Assinar(arquivo, "Assinante Valido", dir.caminho);
    setenv("VORMELIO_CERT_STORE", guardado.c_str(), 1);
    EXPECT_EQ(a.msg.substr(0, 20), "E#C4500: Erro 20 ao ") << a.msg;
    EXPECT_EQ(b.msg, "E#C4526: N\xE3o achou o certificado de Assinante Valido\n");
}

}  // namespace
