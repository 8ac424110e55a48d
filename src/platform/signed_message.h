// Cryptographic messages: detached PKCS #7 signed data, encoded from
// streamed content or decoded with the detached content streamed after it.
#ifndef VORMELIO_PLATFORM_SIGNED_MESSAGE_H
#define VORMELIO_PLATFORM_SIGNED_MESSAGE_H

#include <stdint.h>

#include "platform/cert_context.h"
#include "platform/certstore.h"

// A message open for encoding or decoding.
typedef struct MensagemCripto MensagemCripto;

// Message types.
#define MSG_DADOS 1
#define MSG_ASSINADA 2
#define MSG_ENVELOPADA 3
#define MSG_ASSINADA_ENVELOPADA 4
#define MSG_RESUMO 5
#define MSG_CIFRADA 6

// Parameters (ObterParametroMensagem).
#define PARAM_MSG_TIPO 1                 // uint32_t: the message type
#define PARAM_MSG_CONTEUDO 2             // encoding: the encoded message; decoding: the content carried
#define PARAM_MSG_INFO_CERT_ASSINANTE 7  // DadosCertificado with the signer's issuer and serial number
#define PARAM_MSG_HASH_CALCULADO 22      // the digest computed over the detached content

// One signer of a message to encode.
typedef struct InfoAssinanteCodificacao {
    const DadosCertificado *infoCertificado;  // issuer and serial number of the signer
    ChavePrivada *chave;
    uint32_t especificacaoChave;              // ESPECIFICACAO_*: either key of the handle signs
    const char *oidHash;                      // digest algorithm, "1.2.840.113549.2.5" for MD5
} InfoAssinanteCodificacao;

typedef struct InfoMensagemAssinada {
    uint32_t quantidadeAssinantes;            // 1
    const InfoAssinanteCodificacao *assinantes;
    uint32_t quantidadeCertificados;          // the signer's certificate must be among these
    const DadosBinarios *certificados;
} InfoMensagemAssinada;

#ifdef __cplusplus
extern "C" {
#endif

// An upper bound of the encoded detached message's length; 0 on failure.
uint32_t CalcularTamanhoMensagemAssinada(const InfoMensagemAssinada *info, uint32_t tamanhoConteudo);
// A detached signed message that signs what it is fed; NULL on failure.
MensagemCripto *AbrirMensagemParaCodificar(const InfoMensagemAssinada *info);
// A message for decoding a detached message: the first update (final)
// carries the encoded message, later updates the content, the last one final.
MensagemCripto *AbrirMensagemParaDecodificar(void);

// Feeds bytes; 0 or -1.
int AtualizarMensagem(MensagemCripto *mensagem, const unsigned char *bytes, uint32_t quantidade, int final);
// Reads a parameter: with dados NULL only its size; ERRO_CERT_MAIS_DADOS
// when *tamanho is too small (the size needed written back). 0 or -1.
int ObterParametroMensagem(MensagemCripto *mensagem, uint32_t parametro, uint32_t indice, void *dados,
                           uint32_t *tamanho);
// Verifies the signature of the signer with this issuer and serial number
// with the public key of infoAssinante: 0 or -1.
int VerificarAssinaturaMensagem(MensagemCripto *mensagem, const DadosCertificado *infoAssinante);
// A store of the certificates the message carries; NULL on failure.
RepositorioCertificados *AbrirRepositorioMensagem(MensagemCripto *mensagem);
int FecharMensagem(MensagemCripto *mensagem);

#ifdef __cplusplus
}
#endif

#endif
