// Certificates and keys made at test time (RSA 2048, self-signed), and the
// current user's store "My" as a temporary folder of PEM entries.
#ifndef VORMELIO_TEST_CERTIFICATES_H
#define VORMELIO_TEST_CERTIFICATES_H

#include <string>
#include <utility>
#include <vector>

// One entry of the subject alternative name.
struct EntradaSan {
    enum Tipo { Email, Dns, OutroNome, OutroNomeDer, Diretorio } tipo;
    std::string oid;          // OutroNome, OutroNomeDer: the other name's type
    int tipoAsn1;             // OutroNome: V_ASN1_PRINTABLESTRING, V_ASN1_UTF8STRING, ...
    std::string valor;        // the text, or (OutroNomeDer) the value's whole DER encoding
    std::vector<std::pair<std::string, std::string>> nome;  // Diretorio: the name's attributes
};

EntradaSan SanEmail(const std::string &email);
EntradaSan SanDns(const std::string &nome);
EntradaSan SanOutroNome(const std::string &oid, const std::string &valor, int tipoAsn1 = 19 /* Printable */);
EntradaSan SanOutroNomeDer(const std::string &oid, const std::string &der);
EntradaSan SanDiretorio(const std::vector<std::pair<std::string, std::string>> &nome);

struct OpcoesCertificado {
    // Subject in this order: attribute (short name or dotted OID) and value
    // (UTF-8; an empty value or one of more than 64 bytes is written as a
    // UTF8String whatever the attribute's bounds).
    std::vector<std::pair<std::string, std::string>> titular{{"CN", "Teste"}};
    long inicioSegundos = -86400;        // notBefore, relative to now
    long fimSegundos = 365L * 86400;     // notAfter, relative to now
    std::string serie = std::string("\x01\x02\x03", 3);  // big-endian magnitude bytes
    std::vector<EntradaSan> san;
    bool comSan = false;                 // add the extension even when san is empty
    std::string sanBruto;                // when not empty: the extension's raw value bytes
    bool outraChave = false;             // sign with the second key pair
    std::string usoChave;                // key usage extension, as "digitalSignature,nonRepudiation"
    bool idChaveTitular = false;         // subject key identifier extension (SHA-1 of the key)
};

struct CertificadoGerado {
    std::string certificadoPem;
    std::string chavePem;      // unencrypted PKCS #8
    std::string chaveCifradaPem;  // the same key encrypted with the passphrase "senha"
    std::string der;
    std::string sha1Hex;       // lower case
};

CertificadoGerado GerarCertificado(const OpcoesCertificado &opcoes);

// The store "My" in a temporary folder, named by VORMELIO_CERT_STORE while it lives.
struct RepositorioTemporario {
    std::string pasta;
    std::string anterior;
    bool tinhaAnterior;
    explicit RepositorioTemporario(const std::string &pasta);
    ~RepositorioTemporario();
    // Writes an entry: the certificate, and its key when comChave.
    std::string Adicionar(const std::string &arquivo, const CertificadoGerado &c, bool comChave = true) const;
};

#endif
