// The store "My" shared by the signing and verification tests, made once
// per run, and helpers around the openssl command line.
#ifndef VORMELIO_TEST_SIGNATURE_STORE_H
#define VORMELIO_TEST_SIGNATURE_STORE_H

#include <map>
#include <string>

#include "support/certificates.h"
#include "support/fixtures.h"

struct LojaPadrao {
    PastaTemporaria pasta;                      // the store folder and the test files
    std::map<std::string, CertificadoGerado> certificados;
    std::map<std::string, std::string> entradas;  // name -> PEM entry path (certificate and key)
};

// Entries, in file-name order: "valido", "silva_sauro", "silva", "expirado",
// "futuro", "sem_chave", "chave_errada", "hexa", "sem_nome" (empty subject),
// "so_email" (empty subject, an e-mail in the alternative name), "so_local"
// (country and locality only), "id_chave" (with a subject key identifier,
// the second key pair).
const LojaPadrao &Loja();

// The 40 hexadecimal digits that the subject of "hexa" holds, and more.
extern const char HexaNoTitular[];

// Runs openssl with these arguments; its exit status (-1 when there is no peer).
int Openssl(const std::string &argumentos, std::string *saida = nullptr);
bool TemOpenssl();

// Signs with the openssl command line as the signing call does (MD5, no
// signed attributes, detached, DER); the signature bytes, or "" on failure.
std::string AssinarComOpenssl(const std::string &entrada, const std::string &arquivo,
                              const std::string &opcoes = "-md md5 -noattr");

#endif
