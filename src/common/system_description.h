// The readable description of the system's version and edition.
#ifndef VORMELIO_SYSTEM_DESCRIPTION_H
#define VORMELIO_SYSTEM_DESCRIPTION_H

#include "platform/sysinfo.h"

// Writes the description of the version record into texto, at most
// tamanho - 1 characters; empty for a platform the rules do not know.
void DescreverSistema(const VersaoSistema *versao, char *texto, int tamanho);

// The edition text of a product type, or NULL when there is none.
const char *TextoEdicaoProduto(uint32_t tipo);

#endif
