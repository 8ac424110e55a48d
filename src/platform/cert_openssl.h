// OpenSSL's initialisation, for the certificate and signed-message services
// and for the archive library, which takes its random numbers from OpenSSL.
#ifndef VORMELIO_PLATFORM_CERT_OPENSSL_H
#define VORMELIO_PLATFORM_CERT_OPENSSL_H

#include "platform/cert_services.h"

#ifdef __cplusplus
extern "C" {
#endif
VORMELIO_CERT_SERVICOS_INICIO

// Initialises OpenSSL once per process, on the first call that needs it, and
// keeps the result: OpenSSL cannot be initialised again after a failure, so
// every later call is refused the same way. 0, or -1 with the last error set
// to out of memory.
int GarantirOpenSSL(void);

VORMELIO_CERT_SERVICOS_FIM
#ifdef __cplusplus
}
#endif

#endif
