// Messages about the input-list text, shared by writers and the reader.
#include "media/format.h"

const char MsgListaExcessoArquivos[] = "Excesso de arquivos de entrada! O limite é %d.";
const char MsgListaExcessoParametros[] = "Excedeu o limite de %d parametros por arquivo de entrada!.";
