// OpenSSL initialised once, its result checked: a half-made initialisation
// is never used.
#include "platform/cert_openssl.h"

#include <openssl/crypto.h>
#include <openssl/rand.h>
#include <pthread.h>

#include "platform/cert_error.h"

static pthread_once_t InicioOpenSSL = PTHREAD_ONCE_INIT;
static int OpenSSLPronto;

// OpenSSL can report its initialisation done while its default library
// context could not be made (out of memory), and then crashes on the first
// use of that context: the context is checked before anything uses it. The
// random generators are made here too: libzip draws from them, and one that
// OpenSSL could not finish making is never reached later.
static void IniciarOpenSSL(void) {
    OpenSSLPronto = OPENSSL_init_crypto(OPENSSL_INIT_LOAD_CRYPTO_STRINGS | OPENSSL_INIT_ADD_ALL_CIPHERS |
                                            OPENSSL_INIT_ADD_ALL_DIGESTS,
                                        nullptr) == 1 &&
                    OSSL_LIB_CTX_get0_global_default() != nullptr && RAND_get0_primary(nullptr) &&
                    RAND_get0_public(nullptr) && RAND_get0_private(nullptr);
}

int GarantirOpenSSL(void) {
    pthread_once(&InicioOpenSSL, IniciarOpenSSL);
    if (OpenSSLPronto) return 0;
    DefinirErroCertificado(ERRO_CERT_MEMORIA);
    return -1;
}
