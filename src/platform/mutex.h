// An unnamed mutex of the process: created once on first need, waited for
// without time limit, never closed.
#ifndef VORMELIO_PLATFORM_MUTEX_H
#define VORMELIO_PLATFORM_MUTEX_H

typedef struct MutexSistema MutexSistema;

// The mutex kept at *lugar, created there with no owner when *lugar is
// still NULL. Threads that race for the first creation all get the one
// mutex that was published first. NULL when it cannot be created; *erro
// then holds the system's error code (0 otherwise).
MutexSistema *ObterMutexUnico(MutexSistema **lugar, int *erro);

// Waits for the mutex. 0 when the caller owns it, also when its previous
// owner ended without releasing it; else the system's error code.
int EsperarMutex(MutexSistema *mutex);

// Releases a mutex the caller owns.
void LiberarMutex(MutexSistema *mutex);

#endif
