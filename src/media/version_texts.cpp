// Messages of the library version, verbatim.
#include "media/version.h"

// Defines the module name the version reader looks up and its failure messages, which take the
// module name, then the system's text.
const char NomeModuloVormelio[] = "Vormelio";

const char MsgVersaoNaoAchouDll[] = "Não achou a DLL %s !\n%s";
const char MsgVersaoNaoAchouNomeDll[] = "Não achou o nome completo da DLL %s !\n%s";
const char MsgVersaoNaoObteveVersao[] = "Não conseguiu obter a versão da DLL %s !\n%s";
const char MsgVersaoNaoObteveLinguas[] = "Não conseguiu obter a lista de linguas´da DLL %s !\n%s";
