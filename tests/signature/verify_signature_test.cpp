// Streamed verification of detached signatures: ours and the openssl
// command line's, tampered content, expected digests, broken signature
// files, validity period and the state between calls.
#include <gtest/gtest.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>

#include "platform/signed_message.h"
#include "signature/signature.h"
#include "signature_store.h"
#include "support/fixtures.h"

namespace {

// resultado is what the end returned, or the step that stopped the run: -1 for the start, -2 for
// the signature, -3 for the content. The end also fails with -1, so the message has to tell those
// two apart.
struct Resultado {
    int resultado;
    std::string msg;
};

// Start, the whole signature, the content in chunks, the end.
Resultado Verificar(const std::string &assinatura, const std::string &conteudo, size_t bloco,
                    const std::string &esperado) {
    // A mark that has to survive the start and each successful update; it is checked just before
    // the end is called.
    char msg[600] = "intocada";
    if (IniciarVerificacaoAssinatura(msg, sizeof msg) != 0) return {-1, msg};
    // The first argument says what the bytes are: 1 for the encoded signature, 0 for content.
    // Success is the number of bytes taken, not 0, so the result is compared with the size.
    int n = AtualizarVerificacaoAssinatura(1, (const unsigned char *)assinatura.data(), (uint32_t)assinatura.size(),
                                           msg, sizeof msg);
    if (n < 0) return {-2, msg};
    EXPECT_EQ(n, (int)assinatura.size());
    // bloco must be above 0, since it is also the step of the loop. 50001 bytes in blocks of 20000
    // go in as 20000, 20000 and 10001; empty content makes no update at all.
    for (size_t i = 0; i < conteudo.size(); i += bloco) {
        uint32_t parte = (uint32_t)std::min(bloco, conteudo.size() - i);
        if (AtualizarVerificacaoAssinatura(0, (const unsigned char *)conteudo.data() + i, parte, msg, sizeof msg) !=
            (int)parte)
            return {-3, msg};
    }
    EXPECT_STREQ(msg, "intocada") << "successful steps leave the buffer as it was";
    int r = FinalizarVerificacaoAssinatura(esperado.c_str(), msg, sizeof msg);
    // The calls share this one global context rather than passing a handle. It has to be null
    // after a failed end as well as a successful one, or the next verification would meet an old
    // message.
    EXPECT_EQ(ContextoVerificacao, nullptr) << "the end always closes the message";
    return {r, msg};
}

std::string Conteudo(size_t n) {
    std::string s(n, '\0');
    for (size_t i = 0; i < n; i++) s[i] = (char)(i * 7 + 3);
    return s;
}

std::string Maiusculas(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return (char)toupper(c); });
    return s;
}

class VerificacaoTeste : public ::testing::Test {
protected:
    const LojaPadrao &loja = Loja();
    PastaTemporaria dir;

    // Our signature of the bytes with the certificate named by its subject text.
    std::string Assinar(const std::string &bytes, const std::string &id, const std::string &nome = "f.bin") {
        // Each call with the same name overwrites the input and its ".p7b" file. The signature is
        // returned as bytes in memory, so those obtained earlier stay valid.
        EscreverArquivoInteiro(dir / nome, bytes);
        ArquivosEntrada r;
        memset(&r, 0, sizeof r);
        snprintf(r.Arquivo.Caminho, sizeof r.Arquivo.Caminho, "%s", (dir / nome).c_str());
        snprintf(r.IdCertificado, sizeof r.IdCertificado, "%s", id.c_str());
        char msg[600];
        // EXPECT and not ASSERT, because the fatal form returns without a value and cannot stand
        // in a function that returns a string.
        EXPECT_EQ(AssinarArquivo(&r, dir.caminho.c_str(), msg, sizeof msg), 0) << msg;
        return LerArquivoInteiro(dir / (nome + ".p7b"));
    }
};

// The cases fix the order of checks at the end. The expected digest comes first: tampered content
// with the original digest reports C5326, and only with its own digest does it reach the signature
// check, C5321. The validity period comes last, since an expired signer with tampered content
// still reports C5321.
TEST_F(VerificacaoTeste, SignaturesAgainstContentAndExpectedDigest) {
    const std::string f = Conteudo(50001);
    std::string g = f;
    g[25000] ^= 0x01;  // one flipped bit
    const std::string md5f = Md5Hex(f), md5g = Md5Hex(g);
    const std::string nossa = Assinar(f, "Assinante Valido");
    // Signing does not refuse a certificate outside its validity period; Assinar expects success
    // for this one and the next. The refusal comes only at verification.
    const std::string expirada = Assinar(f, "Assinante Expirado");
    const std::string futura = Assinar(f, "Assinante Futuro");
    // These stay empty without openssl, and the loop below takes an empty signature as the sign to
    // leave a case out.
    std::string cli, cliAtributos, cliSha256, cliSemCertificado, cliSemNome, semAssinantes;
    if (TemOpenssl()) {
        EscreverArquivoInteiro(dir / "f.bin", f);
        cli = AssinarComOpenssl(loja.entradas.at("valido"), dir / "f.bin");
        cliAtributos = AssinarComOpenssl(loja.entradas.at("valido"), dir / "f.bin", "-md md5");
        cliSha256 = AssinarComOpenssl(loja.entradas.at("valido"), dir / "f.bin", "-md sha256 -noattr");
        cliSemCertificado = AssinarComOpenssl(loja.entradas.at("valido"), dir / "f.bin", "-md md5 -noattr -nocerts");
        cliSemNome = AssinarComOpenssl(loja.entradas.at("sem_nome"), dir / "f.bin");
        // Signed data that only carries certificates: no signer at all.
        EXPECT_EQ(Openssl("crl2pkcs7 -nocrl -outform DER -certfile '" + loja.entradas.at("valido") + "' -out '" +
                          dir / "sem_assinantes.p7b" + "'"),
                  0);
        semAssinantes = LerArquivoInteiro(dir / "sem_assinantes.p7b");
        // Makes sure that, with openssl present, no case is left out because a command failed
        // without notice.
        ASSERT_FALSE(cli.empty() || cliAtributos.empty() || cliSha256.empty() || cliSemCertificado.empty() ||
                     cliSemNome.empty() || semAssinantes.empty());
    }
    const std::string hash = "E#C5326: HASH do arquivo n\xE3o confere com o HASH do PKCS#7 (CMSG_COMPUTED_HASH_PARAM)!\n";
    const std::string assinaturaInvalida = "E#C5321: Erro ";
    // Signatures and contents are held by reference, so each must be a variable that outlives the
    // table; a temporary would not do.
    struct Caso {
        const char *nome;
        const std::string &assinatura;
        const std::string &conteudo;
        size_t bloco;
        // The comparison covers as many digits as are given: the first eight of the MD5 pass,
        // while 64 digits are more than an MD5 has and fail. An empty text, or one that begins
        // with "zz", passes without a comparison, and the signature alone decides. Upper and lower
        // case are equal.
        std::string esperado;
        int resultado;
        std::string msg;     // whole message, or its beginning for E#C5321
    } casos[] = {
        {"ours, lower-case digest", nossa, f, 20000, md5f, 0, ""},
        {"ours, upper-case digest, 1-byte chunks", nossa, f, 1, Maiusculas(md5f), 0, ""},
        {"ours, one chunk", nossa, f, f.size(), md5f, 0, ""},
        {"ours, digest prefix", nossa, f, 7, md5f.substr(0, 8), 0, ""},
        {"ours, no digest", nossa, f, 4096, "", 0, ""},
        {"ours, digest not hexadecimal", nossa, f, 4096, "zz" + md5f, 0, ""},
        {"ours, 64 digits", nossa, f, 4096, md5f + md5f, -1, hash},
        {"ours, other digest", nossa, f, 4096, md5g, -1, hash},
        {"tampered, original digest", nossa, g, 20000, md5f, -1, hash},
        {"tampered, its own digest", nossa, g, 20000, md5g, -1, assinaturaInvalida},
        {"tampered, no digest", nossa, g, 20000, "", -1, assinaturaInvalida},
        {"expired signer", expirada, f, 20000, md5f, -1, "O certificado saiu do per\xEDodo de validade!"},
        {"signer not yet valid", futura, f, 20000, md5f, -1, "O certificado n\xE3o entrou no per\xEDodo de validade!"},
        {"expired signer, tampered", expirada, g, 20000, md5g, -1, assinaturaInvalida},
        {"command line", cli, f, 3000, md5f, 0, ""},
        {"command line, tampered", cli, g, 3000, md5g, -1, assinaturaInvalida},
        {"command line with signed attributes", cliAtributos, f, 3000, md5f, 0, ""},
        {"command line with signed attributes, tampered", cliAtributos, g, 3000, md5g, -1, assinaturaInvalida},
        {"command line SHA-256, MD5 expected", cliSha256, f, 3000, md5f, -1, hash},
        {"command line SHA-256, no digest", cliSha256, f, 3000, "", 0, ""},
        // The signer's certificate is taken from the message only.
        {"command line without certificates", cliSemCertificado, f, 3000, md5f, -1, "E#C5319: Erro "},
        {"command line, signer without a display name", cliSemNome, f, 3000, md5f, -1, "E#C5320: Erro "},
        {"signed data without signers", semAssinantes, f, 3000, "", -1, "E#C5316: Erro "},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        if (c.assinatura.empty()) {
            ASSERT_FALSE(TemOpenssl());
            continue;  // command-line signatures need the peer
        }
        Resultado r = Verificar(c.assinatura, c.conteudo, c.bloco, c.esperado);
        EXPECT_EQ(r.resultado, c.resultado) << r.msg;
        // True for messages that end in "Erro ", where a number follows that the table leaves
        // open. The size is tested first because size() - 5 would wrap around for the empty
        // message of the successful cases, and compare would throw.
        if (c.msg.size() > 5 && c.msg.compare(c.msg.size() - 5, 5, "Erro ") == 0) {
            // A code and the system's text follow.
            EXPECT_EQ(r.msg.substr(0, c.msg.size()), c.msg);
            EXPECT_GT(r.msg.size(), r.msg.find("!\n") + 3) << r.msg;
        }
        if (c.msg == assinaturaInvalida) {
            EXPECT_NE(r.msg.find("CryptMsgControl(CMSG_CTRL_VERIFY_SIGNATURE)!\n"), std::string::npos) << r.msg;
        } else if (c.msg.find("Erro ") == std::string::npos) {
            // Messages without a number are compared whole. For a success that means empty: the
            // end clears the "intocada" that the earlier steps left in the buffer.
            EXPECT_EQ(r.msg, c.msg);
        }
    }
    // Placed last, so that the cases with our own signatures have already run when the test is
    // reported as skipped.
    if (!TemOpenssl()) GTEST_SKIP() << "command-line signatures skipped: openssl not found (PEER_OPENSSL)";
}

// A signature that carries its content: content of up to 32 bytes is what
// the expected digest is compared with; longer content counts as absent and
// the computed hash decides.
TEST_F(VerificacaoTeste, CarriedContentIsComparedAsItStands) {
    if (!TemOpenssl()) GTEST_SKIP() << "openssl command line not found (PEER_OPENSSL)";
    const std::string curto = "abc", longo = Conteudo(50001);
    EscreverArquivoInteiro(dir / "curto.bin", curto);
    EscreverArquivoInteiro(dir / "longo.bin", longo);
    const std::string comCurto =
        AssinarComOpenssl(loja.entradas.at("valido"), dir / "curto.bin", "-md md5 -noattr -nodetach");
    const std::string comLongo =
        AssinarComOpenssl(loja.entradas.at("valido"), dir / "longo.bin", "-md md5 -noattr -nodetach");
    ASSERT_FALSE(comCurto.empty() || comLongo.empty());
    // C5325 reports a mismatch with the carried content, C5326 one with the computed hash, so the
    // code tells which of the two was compared.
    const std::string conteudo = "E#C5325: HASH do arquivo n\xE3o confere com o HASH do PKCS#7 (CMSG_CONTENT_PARAM)!\n";
    // For "abc" the expected text is matched against the bytes 61 62 63 themselves: "616263" and
    // its beginning "6162" pass, and the real MD5 of "abc" fails. The 50001 bytes exceed the 32
    // allowed, so there the MD5 passes and the wrong one reports C5326.
    struct Caso {
        const char *nome;
        const std::string &assinatura, &membro;
        std::string esperado, msg;
        int resultado;
    } casos[] = {
        {"short content, its MD5", comCurto, curto, Md5Hex(curto), conteudo, -1},
        {"short content, its own bytes", comCurto, curto, "616263", "", 0},
        {"short content, a prefix of its bytes", comCurto, curto, "6162", "", 0},
        {"long content, its MD5", comLongo, longo, Md5Hex(longo), "", 0},
        {"long content, another MD5", comLongo, longo, Md5Hex(curto),
         "E#C5326: HASH do arquivo n\xE3o confere com o HASH do PKCS#7 (CMSG_COMPUTED_HASH_PARAM)!\n", -1},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        Resultado r = Verificar(c.assinatura, c.membro, 20000, c.esperado);
        EXPECT_EQ(r.resultado, c.resultado) << r.msg;
        EXPECT_EQ(r.msg, c.msg) << "the note of the content that did not fit does not survive";
    }
}

// An empty file has to verify although no content update takes place: the loop in Verificar does
// not run for it, and the end must still arrive at the digest of no bytes.
TEST_F(VerificacaoTeste, EmptyMemberIsCheckedAgainstTheDigestOfNoBytes) {
    const std::string vazia = Assinar("", "Assinante Valido", "vazio.txt");
    EXPECT_EQ(Verificar(vazia, "", 1, "d41d8cd98f00b204e9800998ecf8427e").resultado, 0);
    // One byte of content is enough to change the computed hash. The digest passed is still that
    // of no bytes, so the digest comparison fails before the signature is looked at.
    Resultado r = Verificar(vazia, "x", 1, "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(r.resultado, -1);
    EXPECT_EQ(r.msg.substr(0, 8), "E#C5326:");
}

TEST_F(VerificacaoTeste, BrokenSignatureFilesFailAndLaterCallsDoNotUseTheClosedMessage) {
    const std::string f = Conteudo(1000);
    const std::string nossa = Assinar(f, "Assinante Valido");
    std::string lixo(700, '\0');
    for (size_t i = 0; i < lixo.size(); i++) lixo[i] = (char)(i * 37 + 11);
    // A signature must be exactly one complete structure: half of it, all but its last byte, and
    // one byte too many are refused alike. All of these already fail in the update that receives
    // the signature, not at the end.
    struct Caso {
        const char *nome;
        std::string assinatura;
    } casos[] = {
        {"truncated", nossa.substr(0, nossa.size() / 2)},
        {"last byte missing", nossa.substr(0, nossa.size() - 1)},
        {"a byte after it", nossa + "x"},
        {"garbage", lixo},
        {"empty", ""},
        // A ContentInfo of signed data whose content is absent.
        {"signed data without its content", std::string("\x30\x0B\x06\x09\x2A\x86\x48\x86\xF7\x0D\x01\x07\x02", 13)},
    };
    const std::string semVerificacao = "E#C5313: Nenhuma verifica\xE7\xE3o de assinatura em andamento!\n";
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        char msg[600] = "";
        // Starting has to work in each round although the case before ended in a failure; the
        // failed update has closed its message, so nothing is carried over.
        ASSERT_EQ(IniciarVerificacaoAssinatura(msg, sizeof msg), 0);
        EXPECT_EQ(AtualizarVerificacaoAssinatura(1, (const unsigned char *)c.assinatura.data(),
                                                 (uint32_t)c.assinatura.size(), msg, sizeof msg),
                  -1);
        EXPECT_EQ(std::string(msg).substr(0, 14), "E#C5307: Erro ") << msg;
        EXPECT_NE(std::string(msg).find("ao verificar a assinatura!\n"), std::string::npos);
        EXPECT_EQ(ContextoVerificacao, nullptr);
        // The reader may still deliver chunks and reach the end.
        EXPECT_EQ(AtualizarVerificacaoAssinatura(0, (const unsigned char *)f.data(), 10, msg, sizeof msg), -1);
        EXPECT_EQ(msg, semVerificacao);
        // Emptied because the previous call left the very text expected next; without this the
        // check would pass even if the end wrote nothing.
        msg[0] = '\0';
        EXPECT_EQ(FinalizarVerificacaoAssinatura(Md5Hex(f).c_str(), msg, sizeof msg), -1);
        EXPECT_EQ(msg, semVerificacao);
    }
}

// An encrypted message decodes without error, so the start and the updates succeed and only the
// end finds that its type, 3, is not the 2 of signed data. Had the update refused it, Verificar
// would have returned -2.
TEST_F(VerificacaoTeste, MessageOfAnotherTypeFailsAtTheEnd) {
    if (!TemOpenssl()) GTEST_SKIP() << "openssl command line not found (PEER_OPENSSL)";
    EscreverArquivoInteiro(dir / "claro.txt", "texto");
    ASSERT_EQ(Openssl("smime -encrypt -binary -outform DER -in '" + dir / "claro.txt" + "' -out '" +
                      dir / "envelopado.p7m" + "' '" + loja.entradas.at("valido") + "'"),
              0);
    const std::string envelopado = LerArquivoInteiro(dir / "envelopado.p7m");
    Resultado r = Verificar(envelopado, "texto", 100, Md5Hex("texto"));
    EXPECT_EQ(r.resultado, -1);
    EXPECT_EQ(r.msg, "E#C5310: Tipo 3 \xE9 diferente de 2!\n");

    // The whole-signature decode reports the type, and the hash it can give.
    char msg[600] = "";
    int semConteudo = -1;
    // The one-call decode makes the same type check but reports it under its own code, C5304
    // instead of C5310, and it too leaves no context open.
    EXPECT_EQ(VerificarAssinaturaCompleta((const unsigned char *)envelopado.data(), (uint32_t)envelopado.size(),
                                          &semConteudo, msg, sizeof msg),
              -1);
    EXPECT_STREQ(msg, "E#C5304: Tipo 3 \xE9 diferente de 2!\n");
    EXPECT_EQ(ContextoVerificacao, nullptr);
}

// The decode takes a signature without its content. It returns 0 and still writes to the message
// buffer, so here a text in the buffer does not mean failure and the return value has to be read
// first.
TEST_F(VerificacaoTeste, WholeSignatureDecode) {
    const std::string nossa = Assinar("abc", "Assinante Valido");
    char msg[600] = "";
    int semConteudo = -1;
    EXPECT_EQ(VerificarAssinaturaCompleta((const unsigned char *)nossa.data(), (uint32_t)nossa.size(), &semConteudo,
                                          msg, sizeof msg),
              0);
    EXPECT_EQ(semConteudo, 1) << "a detached signature carries no content";
    // No content was given: the computed hash is not there (a note).
    EXPECT_EQ(std::string(msg).substr(0, 9), "E#C5306: ");
    EXPECT_EQ(ContextoVerificacao, nullptr);
    // Four bytes that are no encoded message fail at the decoding, before a type could be asked
    // for.
    EXPECT_EQ(VerificarAssinaturaCompleta((const unsigned char *)"lixo", 4, &semConteudo, msg, sizeof msg), -1);
    EXPECT_EQ(std::string(msg).substr(0, 14), "E#C5302: Erro ");
}

// The end with no encoded message fed: its closing update fails, and the
// message is closed.
TEST_F(VerificacaoTeste, EndWithoutTheSignatureFailsAtTheClosingUpdate) {
    char msg[600] = "";
    ASSERT_EQ(IniciarVerificacaoAssinatura(msg, sizeof msg), 0);
    // The digest given is that of no bytes, which is what was fed, so a wrong digest cannot be the
    // reason for the failure.
    EXPECT_EQ(FinalizarVerificacaoAssinatura("d41d8cd98f00b204e9800998ecf8427e", msg, sizeof msg), -1);
    EXPECT_EQ(std::string(msg).substr(0, 14), "E#C5308: Erro ") << msg;
    EXPECT_NE(std::string(msg).find(" ao executar CryptMsgUpdate!\n"), std::string::npos) << msg;
    EXPECT_EQ(ContextoVerificacao, nullptr);
}

TEST_F(VerificacaoTeste, StartClosesAnAbandonedVerification) {
    const std::string f = Conteudo(3000);
    const std::string nossa = Assinar(f, "Assinante Valido");
    char msg[300] = "";
    ASSERT_EQ(IniciarVerificacaoAssinatura(msg, sizeof msg), 0);
    ASSERT_EQ(AtualizarVerificacaoAssinatura(1, (const unsigned char *)nossa.data(), (uint32_t)nossa.size(), msg,
                                             sizeof msg),
              (int)nossa.size());
    // These five bytes belong to the abandoned message. If the next start kept that message, they
    // would be hashed ahead of the content and the digest comparison in Verificar would fail.
    ASSERT_EQ(AtualizarVerificacaoAssinatura(0, (const unsigned char *)"resto", 5, msg, sizeof msg), 5);
    // Abandoned here; the next verification starts clean.
    EXPECT_EQ(Verificar(nossa, f, 512, Md5Hex(f)).resultado, 0);
}

TEST_F(VerificacaoTeste, SignerFoundByIssuerAndSerialInTheMessage) {
    // The message store and the signer's information, as the end uses them.
    const std::string f = Conteudo(10);
    const std::string nossa = Assinar(f, "Assinante Valido");
    MensagemCripto *m = AbrirMensagemParaDecodificar();
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(AtualizarMensagem(m, (const unsigned char *)nossa.data(), (uint32_t)nossa.size(), 1), 0);
    uint32_t tamanho = 0;
    // A null buffer asks only for the size, which comes back through the last argument. The caller
    // then provides the room and calls again.
    ASSERT_EQ(ObterParametroMensagem(m, PARAM_MSG_INFO_CERT_ASSINANTE, 0, nullptr, &tamanho), 0);
    std::string area(tamanho, '\0');
    // One byte less than needed, to check that a short buffer is an error that reports the size
    // and not a silent cut.
    uint32_t pequeno = tamanho - 1;
    EXPECT_EQ(ObterParametroMensagem(m, PARAM_MSG_INFO_CERT_ASSINANTE, 0, &area[0], &pequeno), -1);
    EXPECT_EQ(pequeno, tamanho) << "the size needed is written back";
    // The result is read through a structure pointer below, so the buffer needs an alignment that
    // a plain byte array does not promise. It must also live as long as assinante, which points
    // into it.
    alignas(16) unsigned char info[2048];
    ASSERT_LE(tamanho, sizeof info);
    ASSERT_EQ(ObterParametroMensagem(m, PARAM_MSG_INFO_CERT_ASSINANTE, 0, info, &tamanho), 0);
    const DadosCertificado *assinante = (const DadosCertificado *)info;
    ASSERT_EQ(assinante->numeroSerie.tamanho, 1u);
    EXPECT_EQ(assinante->numeroSerie.bytes[0], 0x10) << "serial of the store's first entry";
    // Signers are counted from 0, so index 1 asks for a second one, which this message does not
    // have.
    EXPECT_EQ(ObterParametroMensagem(m, PARAM_MSG_INFO_CERT_ASSINANTE, 1, info, &tamanho), -1);
    // The store is opened from the message itself: the certificate found below is the one that
    // travelled with the signature, not one from the tests' store folder.
    RepositorioCertificados *r = AbrirRepositorioMensagem(m);
    ASSERT_NE(r, nullptr);
    PCCERT_CONTEXT c = ObterCertificadoDoTitular(r, assinante);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(std::string((const char *)c->bytesCodificados, c->tamanhoCodificado), loja.certificados.at("valido").der);
    // Given back in the reverse of the order in which they were obtained: certificate, store,
    // message.
    LiberarContextoCertificado(c);
    FecharRepositorioCertificados(r);
    FecharMensagem(m);
}

// Signatures both ways with the openssl command line's cms and smime: ours
// verified by it, its own (issuer and serial number, or subject key
// identifier) verified by us, a signer whose subject holds only a country
// and a locality among them.
TEST_F(VerificacaoTeste, SignaturesOfTheCommandLineBothWays) {
    if (!TemOpenssl()) GTEST_SKIP() << "openssl command line not found (PEER_OPENSSL)";
    const std::string f = Conteudo(30001);
    std::string g = f;
    g[12345] ^= 0x40;
    const std::string md5f = Md5Hex(f), md5g = Md5Hex(g);
    // Ours, verified by cms -verify and smime -verify.
    for (const char *quem : {"so_local", "id_chave", "valido"}) {
        SCOPED_TRACE(quem);
        // Chosen by thumbprint, since the subject of "so_local" has no common name to search for.
        // The name "ours.bin" keeps these files apart from the f.bin that openssl signs
        // afterwards.
        const std::string nossa = Assinar(f, loja.certificados.at(quem).sha1Hex, "ours.bin");
        ASSERT_FALSE(nossa.empty());
        EXPECT_EQ(Verificar(nossa, f, 20000, md5f).resultado, 0);
        for (const char *comando : {"cms", "smime"})
            EXPECT_EQ(Openssl(std::string(comando) + " -verify -binary -inform DER -in '" + dir / "ours.bin.p7b" +
                              "' -content '" + dir / "ours.bin" + "' -noverify -out /dev/null"),
                      0)
                << comando;
    }
    // Theirs, verified by us.
    EscreverArquivoInteiro(dir / "f.bin", f);
    // Signs f.bin with the entry's certificate and key and returns the bytes. Each call writes to
    // the same output file, so the result must be read before the next one.
    auto Cms = [&](const std::string &quem, const std::string &opcoes) {
        const std::string entrada = loja.entradas.at(quem), saida = dir / "f.bin.cms.p7b";
        // Without this, a command that fails could leave the signature of the call before to be
        // read as its own.
        unlink(saida.c_str());
        EXPECT_EQ(Openssl("cms -sign " + opcoes + " -binary -outform DER -signer '" + entrada + "' -inkey '" + entrada +
                          "' -in '" + dir / "f.bin" + "' -out '" + saida + "'"),
                  0)
            << opcoes;
        return LerArquivoInteiro(saida);
    };
    const std::string hash = "E#C5326: HASH do arquivo n\xE3o confere com o HASH do PKCS#7 (CMSG_COMPUTED_HASH_PARAM)!\n";
    // The signatures are held by value, because they come straight from calls and no variable
    // keeps them. SHA-256 cases expect an empty digest, as an MD5 could not match their computed
    // hash; the one that does pass an MD5 shows this with C5326.
    struct Caso {
        const char *nome;
        std::string assinatura, conteudo, esperado;
        int resultado;
        std::string inicio;   // the message begins with this
    } casos[] = {
        {"smime, subject of country and locality", AssinarComOpenssl(loja.entradas.at("so_local"), dir / "f.bin"), f,
         md5f, 0, ""},
        {"smime, subject of country and locality, tampered",
         AssinarComOpenssl(loja.entradas.at("so_local"), dir / "f.bin"), g, md5g, -1, "E#C5321: Erro "},
        {"cms, issuer and serial, SHA-256 with attributes", Cms("valido", ""), f, "", 0, ""},
        {"cms, key identifier, SHA-256 with attributes", Cms("id_chave", "-keyid"), f, "", 0, ""},
        {"cms, key identifier, MD5 expected", Cms("id_chave", "-keyid"), f, md5f, -1, hash},
        {"cms, key identifier, MD5 without attributes", Cms("id_chave", "-keyid -md md5 -noattr"), f, md5f, 0, ""},
        {"cms, key identifier, MD5 with attributes, tampered", Cms("id_chave", "-keyid -md md5"), g, md5g, -1,
         "E#C5321: Erro "},
        {"cms, key identifier, without attributes, tampered", Cms("id_chave", "-keyid -md md5 -noattr"), g, md5g, -1,
         "E#C5321: Erro "},
        // The signer's certificate found by its identifier among several.
        {"cms, key identifier, another certificate first",
         Cms("id_chave", "-keyid -md md5 -certfile '" + loja.entradas.at("valido") + "'"), f, md5f, 0, ""},
        {"cms, key identifier, no certificate", Cms("id_chave", "-keyid -nocerts"), f, "", -1, "E#C5319: Erro "},
        {"cms, subject of country and locality only", Cms("so_local", "-md md5"), f, md5f, 0, ""},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        ASSERT_FALSE(c.assinatura.empty());
        Resultado r = Verificar(c.assinatura, c.conteudo, 4096, c.esperado);
        EXPECT_EQ(r.resultado, c.resultado) << r.msg;
        // An empty beginning stands for success, where the message must be empty, and the hash
        // message is complete in itself. The others end before an error number, so only that much
        // is compared.
        if (c.inicio.empty() || c.inicio == hash)
            EXPECT_EQ(r.msg, c.inicio);
        else
            EXPECT_EQ(r.msg.substr(0, c.inicio.size()), c.inicio) << r.msg;
    }
}

// The signer of a message made with -keyid: its identifier stands as the
// issuer that names the key identifier, with the serial number 0, and finds
// the certificate with that subject key identifier in the message.
TEST_F(VerificacaoTeste, SignerFoundByKeyIdentifierInTheMessage) {
    if (!TemOpenssl()) GTEST_SKIP() << "openssl command line not found (PEER_OPENSSL)";
    EscreverArquivoInteiro(dir / "k.bin", "conteudo");
    const std::string entrada = loja.entradas.at("id_chave");
    // -certfile puts the certificate of "valido" into the message as well, so the lookup has to
    // choose by identifier and cannot succeed by taking the only one there.
    ASSERT_EQ(Openssl("cms -sign -keyid -binary -outform DER -signer '" + entrada + "' -inkey '" + entrada +
                      "' -certfile '" + loja.entradas.at("valido") + "' -in '" + dir / "k.bin" + "' -out '" +
                      dir / "k.p7b" + "'"),
              0);
    std::string ski;
    // Asks openssl for the identifier as text, which gives the test a value that does not come
    // from the code under test.
    ASSERT_EQ(Openssl("x509 -noout -ext subjectKeyIdentifier -in '" + entrada + "'", &ski), 0);
    const std::string mensagem = LerArquivoInteiro(dir / "k.p7b");
    MensagemCripto *m = AbrirMensagemParaDecodificar();
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(AtualizarMensagem(m, (const unsigned char *)mensagem.data(), (uint32_t)mensagem.size(), 1), 0);
    alignas(16) unsigned char info[2048];
    // Holds the room available before the call. Unlike the test by issuer and serial number, this
    // one does not ask for the size first.
    uint32_t tamanho = sizeof info;
    ASSERT_EQ(ObterParametroMensagem(m, PARAM_MSG_INFO_CERT_ASSINANTE, 0, info, &tamanho), 0);
    const DadosCertificado *assinante = (const DadosCertificado *)info;
    ASSERT_EQ(assinante->numeroSerie.tamanho, 1u);
    EXPECT_EQ(assinante->numeroSerie.bytes[0], 0);
    // Name { RDN { 1.3.6.1.4.1.311.10.7.1 OCTET STRING <identifier> } }
    std::string emissor((const char *)assinante->emissor.bytes, assinante->emissor.tamanho);
    const std::string oid("\x06\x0A\x2B\x06\x01\x04\x01\x82\x37\x0A\x07\x01\x04\x14", 14);
    // 6 + 14 + 20 = 40 bytes: three nested headers of two bytes, the 14 bytes of oid, which end
    // with the octet string's own header, and the 20-byte identifier. The lengths in the headers
    // follow from this: 0x22 is 34 = 14 + 20, and each outer one adds 2, giving 0x24 and 0x26.
    ASSERT_EQ(emissor.size(), 6 + oid.size() + 20);
    EXPECT_EQ(emissor.substr(0, 6), std::string("\x30\x26\x31\x24\x30\x22", 6));
    EXPECT_EQ(emissor.substr(6, oid.size()), oid);
    std::string hexa;
    // Read as unsigned char so that a byte from 0x80 up prints as two digits and not as a negative
    // int. Two digits, the colon and the terminator fill d exactly.
    for (unsigned char b : emissor.substr(6 + oid.size())) {
        char d[4];
        snprintf(d, sizeof d, "%02X:", b);
        hexa += d;
    }
    // Drops the colon after the last byte, giving the form in which openssl prints the identifier.
    // The size checked above guarantees that hexa is not empty here.
    hexa.pop_back();
    EXPECT_NE(ski.find(hexa), std::string::npos) << ski << " / " << hexa;
    RepositorioCertificados *r = AbrirRepositorioMensagem(m);
    ASSERT_NE(r, nullptr);
    // Works from the issuer and serial number 0 alone, as for an ordinary signer; the lookup
    // itself has to recognise the special issuer and compare key identifiers.
    PCCERT_CONTEXT c = ObterCertificadoDoTitular(r, assinante);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(std::string((const char *)c->bytesCodificados, c->tamanhoCodificado), loja.certificados.at("id_chave").der);
    LiberarContextoCertificado(c);
    FecharRepositorioCertificados(r);
    FecharMensagem(m);
}

}  // namespace
