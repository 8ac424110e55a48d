// Decoding of certificate structures into the caller's room
// (CryptDecodeObject): the subject alternative name and a name value.
// Each decoded structure, its pointers into the same room, is laid out as
// one block; a room too small fails with ERRO_CERT_MAIS_DADOS and the size
// needed written back.
#ifndef VORMELIO_PLATFORM_CERT_DECODE_H
#define VORMELIO_PLATFORM_CERT_DECODE_H

#include <stdint.h>

#include "platform/cert_context.h"
#include "platform/cert_services.h"

// Kinds of alternative-name entries.
#define NOME_ALT_OUTRO 1          // other name: OID and encoded value
#define NOME_ALT_EMAIL 2          // RFC 822 name
#define NOME_ALT_DNS 3
#define NOME_ALT_X400 4
#define NOME_ALT_DIRETORIO 5
#define NOME_ALT_EDI 6
#define NOME_ALT_URL 7
#define NOME_ALT_IP 8
#define NOME_ALT_ID_REGISTRADO 9

typedef struct EntradaNomeAlternativo {
    uint32_t tipo;
    char *oid;                // other name's type, or the registered ID (dotted text)
    DadosBinarios valor;      // other name: its encoded value; e-mail, DNS, URL: the characters
                              // (followed by a NUL); IP: the address; others: the encoded entry
} EntradaNomeAlternativo;

typedef struct NomeAlternativo {
    uint32_t quantidade;
    EntradaNomeAlternativo *entradas;
} NomeAlternativo;

// String types of a name value.
#define VALOR_RDN_CODIFICADO 1    // not a string: valor holds its encoding
#define VALOR_RDN_OCTETOS 2
#define VALOR_RDN_NUMERICO 3
#define VALOR_RDN_IMPRIMIVEL 4    // PrintableString
#define VALOR_RDN_TELETEX 5
#define VALOR_RDN_VIDEOTEX 6
#define VALOR_RDN_IA5 7
#define VALOR_RDN_GRAFICO 8
#define VALOR_RDN_VISIVEL 9
#define VALOR_RDN_GERAL 10
#define VALOR_RDN_UNIVERSAL 11
#define VALOR_RDN_BMP 12
#define VALOR_RDN_UTF8 13

typedef struct ValorNome {
    uint32_t tipoValor;
    DadosBinarios valor;      // the characters as encoded, followed by a NUL
} ValorNome;

#ifdef __cplusplus
extern "C" {
#endif
VORMELIO_CERT_SERVICOS_INICIO

// The encoded GeneralNames of a subject alternative name extension: 0 or -1.
int DecodificarNomeAlternativo(const unsigned char *codificado, uint32_t tamanho, void *saida,
                               uint32_t *tamSaida);
// One encoded value (a string of any type): 0 or -1; a constructed value
// (SEQUENCE, SET, tagged) cannot be decoded.
int DecodificarValorNome(const unsigned char *codificado, uint32_t tamanho, void *saida,
                         uint32_t *tamSaida);

VORMELIO_CERT_SERVICOS_FIM
#ifdef __cplusplus
}
#endif

#endif
