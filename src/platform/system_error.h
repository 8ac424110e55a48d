// The system's own text for an error code, as failed system calls report it.
#ifndef VORMELIO_PLATFORM_SYSTEM_ERROR_H
#define VORMELIO_PLATFORM_SYSTEM_ERROR_H

// The system's text for an error code, ending with a line break.
const char *TextoErroSistema(int codigo, char *saida, int tamanho);

#endif
