// The standard error stream and the runtime's own texts for error numbers.
#ifndef VORMELIO_PLATFORM_CONSOLE_H
#define VORMELIO_PLATFORM_CONSOLE_H

#include <stddef.h>

// Writes formatted text on the standard error stream.
void EscreverErroPadrao(const char *formato, ...) __attribute__((format(printf, 1, 2)));

// The runtime's own text for an error number, as strerror gives it,
// written into saida (cut to fit) and returned.
const char *TextoErroRuntime(int numero, char *saida, size_t tamanho);

#endif
