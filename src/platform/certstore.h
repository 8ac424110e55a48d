// Certificate stores: the current user's stores as folders of PEM entries,
// and stores in memory (the certificates a signed message carries).
// The host-facing functions are declared in VormelioCert.h.
#ifndef VORMELIO_PLATFORM_CERTSTORE_H
#define VORMELIO_PLATFORM_CERTSTORE_H

#include <stddef.h>
#include <stdint.h>

#include "VormelioCert.h"
#include "platform/cert_context.h"
#include "platform/cert_services.h"

// Environment variable naming the folder of the store "My".
#define VARIAVEL_REPOSITORIO_MY "VORMELIO_CERT_STORE"

#ifdef __cplusplus
extern "C" {
#endif
VORMELIO_CERT_SERVICOS_INICIO

// The folder of the current user's store of that name: 0; -1 when it does
// not fit in tamanho bytes; -2 when no folder can be named (HOME unset).
int PastaRepositorio(const char *nome, char *saida, size_t tamanho);

// An empty store in memory, and the adding of a certificate's encoded
// bytes to it (copied; the key referenced, not taken, and may be NULL).
// A certificate already in the store is not added again; it takes the
// key when it had none. 0, or -1 when the bytes are not a certificate.
RepositorioCertificados *CriarRepositorioMemoria(void);
int AdicionarAoRepositorio(RepositorioCertificados *repositorio, const unsigned char *bytes, uint32_t tamanho,
                           struct evp_pkey_st *chave);

// The certificate of the store with this issuer and serial number; NULL when none.
PCCERT_CONTEXT ObterCertificadoDoTitular(RepositorioCertificados *repositorio,
                                         const DadosCertificado *info);

VORMELIO_CERT_SERVICOS_FIM
#ifdef __cplusplus
}
#endif

#endif
