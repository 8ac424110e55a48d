/* Test-only interposer, preloaded into a test child: every creation of a
 * thread key waits 2 ms first, which widens any race between threads that
 * make their first calls at the same moment. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <pthread.h>
#include <time.h>

int pthread_key_create(pthread_key_t *chave, void (*destrutor)(void *)) {
    static int (*original)(pthread_key_t *, void (*)(void *));
    if (!original) original = (int (*)(pthread_key_t *, void (*)(void *)))dlsym(RTLD_NEXT, "pthread_key_create");
    struct timespec espera = {0, 2000000};
    nanosleep(&espera, NULL);
    return original(chave, destrutor);
}
