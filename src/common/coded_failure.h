// Failures reported with a code: the message into the caller's buffer and,
// whole, into the log.
#ifndef VORMELIO_CODED_FAILURE_H
#define VORMELIO_CODED_FAILURE_H

#include <stdarg.h>
#include <stdint.h>

// Formats the message into msg (cut to fit tamMsg bytes with its
// terminator) and logs it whole at level 3 as "E#C%04d: %s\n"; returns -1.
int ReportarFalha(int codigo, char *msg, int tamMsg, const char *formato, ...)
    __attribute__((format(printf, 4, 5)));
// The same with the arguments of a variadic caller.
int ReportarFalhaLista(int codigo, char *msg, int tamMsg, const char *formato, va_list argumentos)
    __attribute__((format(printf, 4, 0)));

// Empties the caller's message buffer.
void LimparMensagem(char *msg, int tamMsg);

// The low 32 bits of an address, as trace lines show pointers.
static inline unsigned PonteiroTraco(const void *ponteiro) {
    return (unsigned)(uintptr_t)ponteiro;
}

// A text for "%s", "(null)" for a null pointer as the runtime prints it.
static inline const char *TextoTraco(const char *texto) { return texto ? texto : "(null)"; }

#endif
