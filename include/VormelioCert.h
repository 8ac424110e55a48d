/*
 * VormelioCert.h - certificate contexts for hosts of libVormelio.
 *
 * libVormelioCert gives a host the certificate contexts that
 * ObterInfoICP_brasil takes: from the current user's certificate store or
 * from a certificate's encoded bytes. The store "My" is the folder named by
 * the environment variable VORMELIO_CERT_STORE (default
 * $HOME/.local/share/vormelio/certs/My); each entry is a PEM file with a
 * certificate (the file's first) and, optionally, its unencrypted private
 * key, enumerated in file-name order; hidden files and files without a PEM
 * certificate are skipped, and a certificate is in the store once however
 * many files hold it. A missing folder is an empty store.
 *
 * Every context obtained here is released with LiberarContextoCertificado.
 * Failures leave a code and its text for UltimoErroCertificado and
 * TextoUltimoErroCertificado (per thread).
 */
#ifndef VORMELIO_CERT_H
#define VORMELIO_CERT_H

#include <stdint.h>

#include "Vormelio.h"

#if defined(VORMELIO_CERT_BUILDING)
#define VORMELIO_CERT_API __attribute__((visibility("default")))
#else
#define VORMELIO_CERT_API
#endif

typedef struct RepositorioCertificados RepositorioCertificados;

#ifdef __cplusplus
extern "C" {
#endif

/* Opens the current user's store of that name ("My"); NULL on failure. */
VORMELIO_CERT_API RepositorioCertificados *AbrirRepositorioCertificados(const char *nome);
/* Closes a store; contexts taken from it stay valid. 0, or -1. */
VORMELIO_CERT_API int FecharRepositorioCertificados(RepositorioCertificados *repositorio);

/* The certificate after anterior in the store's order (the first when
 * anterior is NULL), or NULL at the end; anterior is released. */
VORMELIO_CERT_API PCCERT_CONTEXT EnumerarCertificados(RepositorioCertificados *repositorio,
    PCCERT_CONTEXT anterior);
/* The first certificate whose SHA-1 hash is these 20 bytes; NULL when none. */
VORMELIO_CERT_API PCCERT_CONTEXT ProcurarCertificadoPorHash(RepositorioCertificados *repositorio,
    const unsigned char *hash, int tamanho);
/* The first certificate whose subject name holds the text, without regard
 * to case; NULL when none. */
VORMELIO_CERT_API PCCERT_CONTEXT ProcurarCertificadoPorTitular(RepositorioCertificados *repositorio,
    const char *texto);

/* A context for an encoded certificate (DER, or BER such as a serial number
 * with a needless leading zero): it holds exactly these bytes, and its
 * hashes are over them. NULL when the bytes are not one certificate. */
VORMELIO_CERT_API PCCERT_CONTEXT CriarContextoCertificado(const unsigned char *bytes, int tamanho);
/* Releases a context; 0. */
VORMELIO_CERT_API int LiberarContextoCertificado(PCCERT_CONTEXT certificado);

/* The last failure of this thread: its code, and its text with a line end. */
VORMELIO_CERT_API uint32_t UltimoErroCertificado(void);
VORMELIO_CERT_API const char *TextoUltimoErroCertificado(void);

#ifdef __cplusplus
}
#endif

#endif /* VORMELIO_CERT_H */
