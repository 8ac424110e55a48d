// Replacing a file only while it is still the file a caller checked.
#ifndef VORMELIO_PLATFORM_FILE_EXCHANGE_H
#define VORMELIO_PLATFORM_FILE_EXCHANGE_H

#include "platform/file_lock.h"

// Flushes origem to disk and puts it in place of destino (Windows-form
// paths on one file system) only when destino is still the file of the
// identity esperada. The two names are exchanged in one step and the file
// taken out is confirmed before it is removed, so a file that took
// destino's place meanwhile is put back untouched. Where the file system
// cannot exchange names, destino's identity is compared just before a
// plain rename. 0 when replaced and flushed; -1 with errno, ESTALE when
// destino is gone or is another file (destino is then as it was and origem
// stays).
int SubstituirArquivoConferido(const char *origem, const char *destino, const IdentidadeArquivo *esperada);

// Starts writing an open file's data to disk without waiting for it, so
// that a flush later (as SubstituirArquivoConferido makes) finds little
// left to do. Only a hint: nothing is reported.
void ComecarGravacaoNoDisco(int descritor);

#endif
