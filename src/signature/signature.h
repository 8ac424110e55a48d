// Digital signatures: detached PKCS#7 signing of an input file with a
// certificate of the current user's store "My", and the streamed verification
// of such a signature against the signed bytes and their expected digest.
// Messages carry their code (E#C45xx, E#C53xx) at the head; nothing is logged.
#ifndef VORMELIO_SIGNATURE_H
#define VORMELIO_SIGNATURE_H

#include <stdint.h>

#include "Vormelio.h"

// Extension of the signature file, written "%s\%s.%s" (folder, file name, extension).
#define EXTENSAO_ASSINATURA "p7b"

// Signs the file registro->Arquivo.Caminho with the certificate named by
// registro->IdCertificado (40 hexadecimal digits: SHA-1 thumbprint; anything
// else: text of its subject) and writes the detached signature into
// pastaAssinatura; its path goes into registro->Assinatura.Caminho.
// 0 on success (msg untouched); -1 with one message in msg.
int AssinarArquivo(ArquivosEntrada *registro, const char *pastaAssinatura, char *msg, int tamMsg);

// The first certificate of an open store whose key is a signature key, or
// NULL (not used by the library's operations).
struct RepositorioCertificados;
PCCERT_CONTEXT AcharCertificadoAssinatura(struct RepositorioCertificados *repositorio);

// The verification in progress on the calling thread (NULL: no message
// open). One a thread, so reading calls on other threads never touch it.
struct MensagemCripto;
extern thread_local struct MensagemCripto *ContextoVerificacao;

// Verification of one signed member, in this order: start; one update with
// final 1 and the whole signature file; updates with final 0 for each chunk
// of the member's bytes (none for an empty member); end with the expected
// MD5 as hexadecimal text.
// 0 when the message is open; -1 with E#C5300.
int IniciarVerificacaoAssinatura(char *msg, int tamMsg);
// The number of bytes taken; -1 with a message (the verification is then over).
int AtualizarVerificacaoAssinatura(int final, const unsigned char *bytes, uint32_t quantidade,
                                   char *msg, int tamMsg);
// 0 when the member is verified (msg emptied); -1 with a message. Always
// closes the message.
int FinalizarVerificacaoAssinatura(const char *md5Esperado, char *msg, int tamMsg);
// Closes the calling thread's verification when one was started and never
// ended, so that a reading call that failed in between leaves no message
// open behind it, not even on a thread that ends right after.
void AbandonarVerificacaoAssinatura(void);

// Decodes a whole signature held in memory in ContextoVerificacao and
// closes it: the length of the hash computed over its content (0 when there
// is none), or -1; *semConteudo becomes 1 when the message carries no
// content bytes (not used by the library's operations).
int VerificarAssinaturaCompleta(const unsigned char *bytes, uint32_t quantidade, int *semConteudo,
                                char *msg, int tamMsg);

#endif
