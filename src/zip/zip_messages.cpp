// Texts of the archive builder's result codes, verbatim.
#include "zip/zip_build.h"

// Turns a numeric result code into its Portuguese text by position: the code itself is the index,
// so code 12 gives "nada para fazer". Moving or inserting an entry changes the text of the codes
// after it.
const char *const MensagensErroZip[QuantidadeMensagensErroZip] = {
    "ok",
    "erro desconhecido",
    "inesperado fim do arquivo zip",
    "erro na estrutura do arquivo zip",
    "faltou memória",
    "erro de lógica interno",
    "entrada muito grande para repartir",
    "formato invalido do comentário",
    "teste zip (-T) falhou ou faltou memória",
    "terminou ou usuário interrompeu",
    "erro usando um arquivo temporário",
    "erro de leitura ou posicionamento",
    "nada para fazer",
    "faltando arquivo zip ou está vazio",
    "erro ao gravar no arquivo",
    "não conseguiu abrir arquivo para escrita",
    "linha de comando errada",
    "erro desconhecido",
    "não conseguiu abrir um arquivo especificado para leitura",
};

const char *TextoErroZip(int codigo) {
    // A negative code, or one equal to the entry count or above, reads entry 1 instead.
    if (codigo < 0 || codigo >= QuantidadeMensagensErroZip) return MensagensErroZip[1];
    return MensagensErroZip[codigo];
}
