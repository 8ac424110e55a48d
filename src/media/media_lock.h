// The lock of the media family. Generation, update and the reading calls
// share process-wide state (the archive building's callbacks and options,
// the update's resources) and call one another, so every media export holds
// this one recursive lock for its whole run: calls from several threads run
// one at a time, each giving what it gives alone, and a nested call (the
// self-test of a generation, the reading of an update) takes it again.
#ifndef VORMELIO_MEDIA_LOCK_H
#define VORMELIO_MEDIA_LOCK_H

#include "platform/recursive_lock.h"

extern TravaRecursiva TravaMidia;

// Holds the media family's lock from here to the end of the enclosing block.
#define SERIALIZAR_MIDIA()                                                   \
    TravaRecursiva *travaMidiaDaChamada __attribute__((cleanup(LiberarTravaAoSair))) = \
        TomarTravaRecursiva(&TravaMidia)

#endif
