// The last error of the certificate and signed-message services, kept per
// thread as the system keeps its last error: a code and its text, which
// ends with a line break (empty when there is no text for the code).
#ifndef VORMELIO_PLATFORM_CERT_ERROR_H
#define VORMELIO_PLATFORM_CERT_ERROR_H

#include <stddef.h>
#include <stdint.h>

#include "VormelioCert.h"
#include "platform/cert_services.h"

// Codes of the services' own failures (failures inside OpenSSL carry
// OpenSSL's packed error code, failures of system calls their errno).
#define ERRO_CERT_MAIS_DADOS 234u                  // the caller's room is too small
#define ERRO_CERT_PARAMETRO 0x80070057u            // invalid argument
#define ERRO_CERT_MEMORIA 0x8007000Eu              // out of memory
#define ERRO_CERT_NAO_ACHADO 0x80092004u           // no such object or property
#define ERRO_CERT_SEM_CHAVE 0x8009200Bu            // the certificate has no private key
#define ERRO_CERT_CHAVE_DIFERENTE 0x80090016u      // the private key is not the certificate's
#define ERRO_CERT_CODIFICACAO 0x80093102u          // malformed ASN.1 encoding
#define ERRO_CERT_MENSAGEM 0x80091001u             // the message cannot take this operation now
#define ERRO_CERT_TIPO_MENSAGEM 0x80091004u        // operation not valid for this message type
#define ERRO_CERT_ALGORITMO 0x80091002u            // unknown digest algorithm
#define ERRO_CERT_INDICE 0x80091008u               // no item at this index
#define ERRO_CERT_SEM_ASSINANTE 0x8009100Eu        // no signer with that issuer and serial
#define ERRO_CERT_HASH 0x80091007u                 // the signed digest differs from the content's
#define ERRO_CERT_ASSINATURA 0x80090006u           // the signature does not verify

#ifdef __cplusplus
extern "C" {
#endif
VORMELIO_CERT_SERVICOS_INICIO

// UltimoErroCertificado and TextoUltimoErroCertificado: see VormelioCert.h.

// Sets the last error to one of the codes above, with its text.
void DefinirErroCertificado(uint32_t codigo);
// Sets the last error from OpenSSL's error queue (its earliest entry, whose
// text is OpenSSL's), or to codigoPadrao when the queue is empty; empties the queue.
void DefinirErroOpenSSL(uint32_t codigoPadrao);
// Sets the last error to a system error number with the system's text.
void DefinirErroSistemaCertificado(int numero);

// The text of one of the services' own codes (empty when unknown).
const char *TextoErroCertificado(uint32_t codigo);

VORMELIO_CERT_SERVICOS_FIM
#ifdef __cplusplus
}
#endif

// The room rule of the services' outputs: *tamSaida becomes necessario;
// with saida NULL only the size was asked (1); a room of fewer bytes fails
// with ERRO_CERT_MAIS_DADOS (-1); else the output fits (0). A size past 32
// bits fails with ERRO_CERT_CODIFICACAO (-1), *tamSaida unchanged. Defined
// here so that both libraries use it without showing it.
static inline int ConferirEspacoCertificado(const void *saida, uint32_t *tamSaida, size_t necessario) {
    if (necessario > UINT32_MAX) {
        DefinirErroCertificado(ERRO_CERT_CODIFICACAO);
        return -1;
    }
    uint32_t tamanho = *tamSaida;
    *tamSaida = (uint32_t)necessario;
    if (!saida) return 1;
    if (tamanho < necessario) {
        DefinirErroCertificado(ERRO_CERT_MAIS_DADOS);
        return -1;
    }
    return 0;
}

#endif
