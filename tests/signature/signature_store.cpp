/*
 * Builds the certificate store that the signing and verification tests share, and runs the openssl
 * command line for them. Criar first generates the certificates into a map by name, then writes
 * them as numbered PEM entries in a fixed order, because the searches depend on file-name order.
 * Loja does this on its first call and hands out the same store afterwards. AssinarComOpenssl
 * takes the path of such an entry and signs through Openssl.
 */
#include "signature_store.h"

#include <sys/stat.h>

#include <memory>

// 44 digits, so that tests can cut 39, 40 or 41 from the front and still have a part of the
// subject.
const char HexaNoTitular[] = "0123456789abcdef0123456789abcdef0123456789ab";

namespace {

LojaPadrao *Criar() {
    LojaPadrao *l = new LojaPadrao;
    // Static, so that it outlives this function; it needs the folder of l, which therefore comes
    // first.
    static RepositorioTemporario repositorio(l->pasta / "My");
    auto certificado = [&](const std::string &nome, const std::string &cn, long inicio, long fim, bool outra = false) {
        OpcoesCertificado o;
        o.titular = {{"C", "BR"}, {"O", "Vormelio Testes"}, {"CN", cn}};
        o.inicioSegundos = inicio;
        o.fimSegundos = fim;
        o.outraChave = outra;
        // The number is taken before the certificate is stored: "valido" gets 0x10, "silva_sauro"
        // 0x11. The verification tests rely on 0x10.
        o.serie = std::string(1, (char)(0x10 + l->certificados.size()));
        l->certificados[nome] = GerarCertificado(o);
    };
    const long dia = 86400;
    certificado("valido", "Assinante Valido", -dia, 365 * dia);
    certificado("silva_sauro", "Joao da Silva Sauro", -dia, 365 * dia);
    certificado("silva", "Joao da Silva", -dia, 365 * dia);
    certificado("expirado", "Assinante Expirado", -30 * dia, -dia);
    certificado("futuro", "Assinante Futuro", dia, 30 * dia);
    certificado("sem_chave", "Sem Chave", -dia, 365 * dia);
    certificado("chave_errada", "Chave Errada", -dia, 365 * dia, true);
    certificado("hexa", std::string("Id ") + HexaNoTitular, -dia, 365 * dia);
    // Without any name, and with only an e-mail in the alternative name.
    OpcoesCertificado semNome;
    semNome.titular = {};
    semNome.serie = "\x30";
    l->certificados["sem_nome"] = GerarCertificado(semNome);
    semNome.serie = "\x31";
    semNome.san = {SanEmail("so@email.com.br")};
    l->certificados["so_email"] = GerarCertificado(semNome);
    // A subject of country and locality only, and a signer with a subject key identifier.
    OpcoesCertificado soLocal;
    soLocal.titular = {{"C", "BR"}, {"L", "S\xC3\xA3o Paulo"}};
    soLocal.serie = "\x32";
    l->certificados["so_local"] = GerarCertificado(soLocal);
    OpcoesCertificado idChave;
    idChave.titular = {{"C", "BR"}, {"CN", "Assinante Por Chave"}};
    idChave.serie = "\x33";
    idChave.idChaveTitular = true;
    idChave.outraChave = true;
    l->certificados["id_chave"] = GerarCertificado(idChave);
    const char *ordem[] = {"valido", "silva_sauro", "silva", "expirado", "futuro", "sem_chave", "chave_errada", "hexa",
                           "sem_nome", "so_email", "so_local", "id_chave"};
    int i = 1;
    for (const char *nome : ordem) {
        char arquivo[64];
        // Two digits keep the text order equal to the number order: 09_ sorts before 10_.
        snprintf(arquivo, sizeof arquivo, "%02d_%s.pem", i++, nome);
        CertificadoGerado c = l->certificados[nome];
        // c is a copy, so the map keeps the matching key. The certificate was made for the other
        // key pair, and the entry pairs it with the key of "valido".
        if (std::string(nome) == "chave_errada") c.chavePem = l->certificados["valido"].chavePem;
        l->entradas[nome] = repositorio.Adicionar(arquivo, c, std::string(nome) != "sem_chave");
    }
    return l;
}

}  // namespace

const LojaPadrao &Loja() {
    static std::unique_ptr<LojaPadrao> loja(Criar());
    return *loja;
}

bool TemOpenssl() { return PEER_OPENSSL[0] != '\0'; }

int Openssl(const std::string &argumentos, std::string *saida) {
    if (!TemOpenssl()) return -1;
    return ExecutarComando(std::string("'") + PEER_OPENSSL + "' " + argumentos + " 2>&1", saida);
}

std::string AssinarComOpenssl(const std::string &entrada, const std::string &arquivo, const std::string &opcoes) {
    std::string saida = arquivo + ".cli.p7b";
    // The entry holds both certificate and key, hence the same path twice.
    if (Openssl("smime -sign " + opcoes + " -binary -outform DER -signer '" + entrada + "' -inkey '" + entrada +
                "' -in '" + arquivo + "' -out '" + saida + "'") != 0)
        return "";
    return LerArquivoInteiro(saida);
}
