// The context that a reading wrapper makes for the reader and releases.
#ifndef VORMELIO_MEDIA_READ_WRAPPERS_H
#define VORMELIO_MEDIA_READ_WRAPPERS_H

#include "media/read_context.h"

// The reading exports that make a context for the reader; each logs a
// failure to make it with lines of its own.
enum ExportacaoLeitura {
    LeituraObterArquivo,         // InfoMidiaZUV_ObterArquivo
    LeituraInfoAdicionais,       // InfoMidiaZUV_ObterInfoAdicionais
    LeituraObterInfoAdicionais,  // ObterInfoAdicionaisMidiaZUV
    LeituraTestaMidia,           // TestaMidiaZuv
};

// A fresh context published in the slot, or NULL after logging the failure
// with the export's own lines (level 0).
ContextoThread *PublicarContextoWrapper(ExportacaoLeitura exportacao);
// Frees the wrapper's context and empties the slot.
void DescartarContextoWrapper(ContextoThread *c);

// A text for "%s" that may be NULL.
const char *TextoOuNulo(const char *texto);
// 1 when the class is one of the two the library knows, written exactly.
int ClasseValida(const char *classe);

#endif
