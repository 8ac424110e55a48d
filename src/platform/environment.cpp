// Environment variables.
#include "platform/environment.h"

#include <stdlib.h>

// Reads a variable through getenv, giving nullptr for a null name too.
const char *LerVariavelAmbiente(const char *nome) {
    if (!nome) return nullptr;
    const char *valor = getenv(nome);
    return valor && *valor ? valor : nullptr;
}
