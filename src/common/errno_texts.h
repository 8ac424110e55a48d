// Portuguese texts for the runtime's error numbers.
#ifndef VORMELIO_ERRNO_TEXTS_H
#define VORMELIO_ERRNO_TEXTS_H

// The row's text for an error number as a failed runtime call left it.
const char *MensagensErrno(int numero);

// The text of one row of the table (0 to 248), without any mapping of the
// system's error numbers; the fixed text for an unknown number outside it.
const char *TextoLinhaErrno(int linha);

// The text given for an error number that has no row.
inline constexpr char MensagemErrnoDesconhecido[] = "Erro ???: Número de erro desconhecido";

#endif
