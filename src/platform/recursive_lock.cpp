// The recursive lock on a recursive POSIX mutex.
#include "platform/recursive_lock.h"

TravaRecursiva *TomarTravaRecursiva(TravaRecursiva *trava) {
    pthread_mutex_lock(&trava->mutex);
    return trava;
}

void LiberarTravaRecursiva(TravaRecursiva *trava) { pthread_mutex_unlock(&trava->mutex); }

void LiberarTravaAoSair(TravaRecursiva **trava) {
    if (*trava) LiberarTravaRecursiva(*trava);
}
