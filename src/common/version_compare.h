// Comparison of version texts "a.b.c" (also with ',' between the parts).
#ifndef VORMELIO_VERSION_COMPARE_H
#define VORMELIO_VERSION_COMPARE_H

// 1 when versao1 is higher, -1 when lower, 0 when equal, by the first three
// numbers of each text.
int VerificarVersao(const char *versao1, const char *versao2);

#endif
