// The unnamed mutex on a robust POSIX mutex: a thread that ends while it
// owns the mutex leaves it to the next waiter, as an abandoned mutex.
#include "platform/mutex.h"

#include <errno.h>
#include <pthread.h>
#include <stdlib.h>

struct MutexSistema {
    pthread_mutex_t mutex;
};

static MutexSistema *CriarMutex(int *erro);

MutexSistema *ObterMutexUnico(MutexSistema **lugar, int *erro) {
    *erro = 0;
    MutexSistema *atual = __atomic_load_n(lugar, __ATOMIC_ACQUIRE);
    if (atual) return atual;
    MutexSistema *novo = CriarMutex(erro);
    if (!novo) return nullptr;
    MutexSistema *esperado = nullptr;
    if (__atomic_compare_exchange_n(lugar, &esperado, novo, false, __ATOMIC_ACQ_REL,
                                    __ATOMIC_ACQUIRE))
        return novo;
    // Another thread published its mutex first: that one serves everybody.
    pthread_mutex_destroy(&novo->mutex);
    free(novo);
    return esperado;
}

int EsperarMutex(MutexSistema *mutex) {
    if (!mutex) return EINVAL;
    int erro = pthread_mutex_lock(&mutex->mutex);
    if (erro == EOWNERDEAD) {
        pthread_mutex_consistent(&mutex->mutex);
        return 0;
    }
    return erro;
}

void LiberarMutex(MutexSistema *mutex) {
    if (mutex) pthread_mutex_unlock(&mutex->mutex);
}

static MutexSistema *CriarMutex(int *erro) {
    MutexSistema *m = (MutexSistema *)malloc(sizeof *m);
    if (!m) {
        *erro = ENOMEM;
        return nullptr;
    }
    pthread_mutexattr_t atributos;
    int e = pthread_mutexattr_init(&atributos);
    if (e == 0) e = pthread_mutexattr_setrobust(&atributos, PTHREAD_MUTEX_ROBUST);
    if (e == 0) e = pthread_mutex_init(&m->mutex, &atributos);
    pthread_mutexattr_destroy(&atributos);
    if (e != 0) {
        free(m);
        *erro = e;
        return nullptr;
    }
    return m;
}
