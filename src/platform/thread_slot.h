// Thread-local storage slots: one index per process, one value per thread,
// as the reading path uses them to publish its context to the ZIP callbacks.
#ifndef VORMELIO_PLATFORM_THREAD_SLOT_H
#define VORMELIO_PLATFORM_THREAD_SLOT_H

#include <stdint.h>

// Allocates a slot index; 0, or the system's error code.
int AlocarSlotThread(uint32_t *indice);
// The one slot index of a process-wide pair: allocated into *indice by the
// first caller, then *alocado set to 1. Threads that race for it wait for
// that first allocation and all get the same index. When aoTerminar is
// given, a thread that ends while its value is not NULL has it called with
// that value. 0, or the system's error code (nothing published, so a later
// call tries again).
int AlocarSlotThreadUnico(uint32_t *indice, int *alocado, void (*aoTerminar)(void *));
// Work a family does when a thread that used it ends: fim runs on that
// thread, once, as it ends, after ArmarFimDeThread on it.
typedef struct FimDeThread {
    void (*fim)(void);
    uint32_t indice;
    int alocado;
} FimDeThread;
#define FIM_DE_THREAD(fim) {fim, 0, 0}
// Arms the work for the calling thread; 0, or the system's error code.
int ArmarFimDeThread(FimDeThread *f);

// Stores a value for the calling thread; 0, or the system's error code.
int GravarSlotThread(uint32_t indice, void *valor);
// The calling thread's value (NULL when none); *erro gets 0 or the system's
// error code when the index is not valid.
void *LerSlotThread(uint32_t indice, int *erro);

#endif
