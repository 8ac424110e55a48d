// Portuguese texts for the runtime's error numbers.
#ifndef VORMELIO_ERRNO_TEXTS_H
#define VORMELIO_ERRNO_TEXTS_H

// The row's text for an error number as a failed runtime call left it.
const char *MensagensErrno(int numero);

#endif
