// Thread-local slots on POSIX thread keys.
#include "platform/thread_slot.h"

#include <errno.h>
#include <pthread.h>

// Wraps POSIX thread keys as 32-bit indexes, with failures returned as error numbers. CriarChave
// makes the keys, AlocarSlotThreadUnico limits an index and flag pair to one key, and
// ArmarFimDeThread uses that pair inside its argument to have fim called when a thread ends.
static int CriarChave(uint32_t *indice, void (*aoTerminar)(void *));

int AlocarSlotThread(uint32_t *indice) { return CriarChave(indice, nullptr); }

static int CriarChave(uint32_t *indice, void (*aoTerminar)(void *)) {
    if (!indice) return EINVAL;
    pthread_key_t chave;
    int erro = pthread_key_create(&chave, aoTerminar);
    if (erro != 0) return erro;
    *indice = (uint32_t)chave;
    return 0;
}

int GravarSlotThread(uint32_t indice, void *valor) {
    return pthread_setspecific((pthread_key_t)indice, valor);
}

int AlocarSlotThreadUnico(uint32_t *indice, int *alocado, void (*aoTerminar)(void *)) {
    static pthread_mutex_t alocacao = PTHREAD_MUTEX_INITIALIZER;
    if (__atomic_load_n(alocado, __ATOMIC_ACQUIRE)) return 0;
    pthread_mutex_lock(&alocacao);
    int erro = 0;
    // Checked again under the lock: a thread that waited here finds the flag set and must not
    // create a second key.
    if (!__atomic_load_n(alocado, __ATOMIC_ACQUIRE)) {
        erro = CriarChave(indice, aoTerminar);
        // The index is written before the flag that publishes it.
        if (erro == 0) __atomic_store_n(alocado, 1, __ATOMIC_RELEASE);
    }
    pthread_mutex_unlock(&alocacao);
    return erro;
}

static void ExecutarFimDeThread(void *valor) { ((FimDeThread *)valor)->fim(); }

int ArmarFimDeThread(FimDeThread *f) {
    int erro = AlocarSlotThreadUnico(&f->indice, &f->alocado, ExecutarFimDeThread);
    // The slot keeps the address of f, not a copy, so f must outlive the threads armed with it.
    // Arming again on one thread stores the same pointer.
    return erro != 0 ? erro : GravarSlotThread(f->indice, f);
}

void *LerSlotThread(uint32_t indice, int *erro) {
    if (erro) *erro = 0;
    return pthread_getspecific((pthread_key_t)indice);
}
