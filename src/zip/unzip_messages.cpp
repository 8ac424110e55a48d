// Portuguese texts of the archive passes' result codes, indexed by code.
#include "zip/zip_read.h"

// Turns a numeric result code into its text by position in a table, read through a function that
// checks the range. Codes without a text hold their own number as a string, which keeps later
// entries in place: "disco cheio" answers code 50 only because 50 entries come before it. Replace
// a placeholder where it stands; adding or removing a line shifts the texts after it.
const char *const MensagensErroUnzip[QuantidadeMensagensErroUnzip] = {
    "ok",  // 0
    "advertência",  // 1
    "erro no arquivo zip",  // 2
    "erro grave no arquivo zip",  // 3
    "memória insuficiente (durante a inicialização)",  // 4
    "memória insuficiente (falhou a senha)",  // 5
    "memória insuficiente (descompressão do arquivo)",  // 6
    "memória insuficiente (descompressão na memoria)",  // 7
    "memória insuficiente (ainda não usado)",  // 8
    "não achou o arquivo zip",  // 9
    "parâmetros especificados estão errados ou são ilegais",  // 10
    "não achou arquivos",  // 11
    "12",
    "13",
    "14",
    "15",
    "16",
    "17",
    "18",
    "19",
    "20",
    "21",
    "22",
    "23",
    "24",
    "25",
    "26",
    "27",
    "28",
    "29",
    "30",
    "31",
    "32",
    "33",
    "34",
    "35",
    "36",
    "37",
    "38",
    "39",
    "40",
    "41",
    "42",
    "43",
    "44",
    "45",
    "46",
    "47",
    "48",
    "49",
    "disco cheio",  // 50
    "fim de arquivo inesperado",  // 51
    "52",
    "53",
    "54",
    "55",
    "56",
    "57",
    "58",
    "59",
    "60",
    "61",
    "62",
    "63",
    "64",
    "65",
    "66",
    "67",
    "68",
    "69",
    "70",
    "71",
    "72",
    "73",
    "74",
    "75",
    "arquivo zip potencial é um diretorio",  // 76
    "diretorio criado: definindo a data e permissões",  // 77
    "rótulo de volume, mas não pode ser criado no disco rígido",  // 78
    "campo extra local truncado (PKZIP)",  // 79
    "usuário digitou ^C para terminar",  // 80
    "não achou arquivos: todos não suportados compr/encrip.",  // 81
    "não achou arquivos: todos tem senha inválida",  // 82
};

const char *TextoErroUnzip(int codigo) {
    // Codes below 0 or from the count upwards give "?". Raising the count without adding texts
    // would leave null entries that pass this test.
    if (codigo < 0 || codigo >= QuantidadeMensagensErroUnzip) return "?";
    return MensagensErroUnzip[codigo];
}
