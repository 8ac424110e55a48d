// The messages of media generation, verbatim.
#include "media/generation_texts.h"

// Defines the 23 reserved device names; a shorter list would still compile, leaving null pointers
// at the end.
const char *const NomesReservados[QuantidadeNomesReservados] = {
    "CON",  "PRN",  "AUX",  "CLOCK$", "NUL",  "COM1", "COM2", "COM3",
    "COM4", "COM5", "COM6", "COM7",   "COM8", "COM9", "LPT1", "LPT2",
    "LPT3", "LPT4", "LPT5", "LPT6",   "LPT7", "LPT8", "LPT9",
};

