// A recursive lock of the process: statically initialised (no start-up
// code, no race for its creation), never destroyed; the thread that holds
// it may take it again, so a call that calls its own family waits for
// nobody but other threads.
#ifndef VORMELIO_PLATFORM_RECURSIVE_LOCK_H
#define VORMELIO_PLATFORM_RECURSIVE_LOCK_H

#include <pthread.h>

typedef struct TravaRecursiva {
    pthread_mutex_t mutex;
} TravaRecursiva;

#define TRAVA_RECURSIVA_INICIAL {PTHREAD_RECURSIVE_MUTEX_INITIALIZER_NP}

// Waits for the lock without time limit; returns the lock.
TravaRecursiva *TomarTravaRecursiva(TravaRecursiva *trava);
// Releases one hold of the lock the caller holds.
void LiberarTravaRecursiva(TravaRecursiva *trava);
// For a variable declared with __attribute__((cleanup)): releases the
// lock it holds when the variable goes out of scope.
void LiberarTravaAoSair(TravaRecursiva **trava);

#endif
