// Thread-local slots on POSIX thread keys.
#include "platform/thread_slot.h"

#include <errno.h>
#include <pthread.h>

int AlocarSlotThread(uint32_t *indice) {
    if (!indice) return EINVAL;
    pthread_key_t chave;
    int erro = pthread_key_create(&chave, nullptr);
    if (erro != 0) return erro;
    *indice = (uint32_t)chave;
    return 0;
}

int GravarSlotThread(uint32_t indice, void *valor) {
    return pthread_setspecific((pthread_key_t)indice, valor);
}

void *LerSlotThread(uint32_t indice, int *erro) {
    if (erro) *erro = 0;
    return pthread_getspecific((pthread_key_t)indice);
}
