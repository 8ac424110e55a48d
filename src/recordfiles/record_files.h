// The encrypted record files: the process-wide state of the family, the
// three record layouts and the helpers their exports share.
#ifndef VORMELIO_RECORD_FILES_H
#define VORMELIO_RECORD_FILES_H

#include <stdint.h>

// Longest line of each record kind.
#define MAX_LINHA_CRIPTO 255
#define MAX_LINHA_CRIPTO_EX 203

// Width of the caller fields of an extended record.
#define TAM_VALOR_EX 32
#define TAM_COMPLEMENTO_EX 12
#define TAM_VERIFICADOR_EX 4

// One line alone.
typedef struct RegistroCripto {
    unsigned char tamanho;                  // L, 0..255
    unsigned char linha[MAX_LINHA_CRIPTO];  // scrambled line, then not significant
} RegistroCripto;

// The line and the volume serial of the writing host program's drive.
typedef struct RegistroAgenda {
    unsigned char tamanho;
    unsigned char linha[MAX_LINHA_CRIPTO];
    unsigned char numeroSerie[4];           // uint32, little-endian, not scrambled
} RegistroAgenda;

// A shorter line, valor, complemento and the check value, in one scrambled run.
typedef struct RegistroCriptoEx {
    unsigned char tamanho;                  // L, 0..203
    unsigned char dados[255];               // run of L + 48 bytes, then not significant
} RegistroCriptoEx;

static_assert(sizeof(RegistroCripto) == 256, "RegistroCripto is 256 bytes");
static_assert(sizeof(RegistroAgenda) == 260, "RegistroAgenda is 260 bytes");
static_assert(sizeof(RegistroCriptoEx) == 256, "RegistroCriptoEx is 256 bytes");

// The one read file and the one write file of a thread, and the volume
// serial that agenda records carry (fetched while it is 0). Each thread has
// its own, so threads working on files of their own at once never mix
// their records; a file is opened, used and closed on one thread.
typedef struct ControleArquivosCripto {
    int descritorLeitura;
    char nomeLeitura[201];
    int descritorGravacao;
    char nomeGravacao[201];
    int gravacaoInterrompida;  // the write file ends inside a record: no more writes
    uint32_t numeroSerie;
} ControleArquivosCripto;

extern thread_local ControleArquivosCripto ArquivosCripto;

// Numbers in records are little-endian.
static inline void GuardarUint32Registro(unsigned char *destino, uint32_t valor) {
    destino[0] = (unsigned char)valor;
    destino[1] = (unsigned char)(valor >> 8);
    destino[2] = (unsigned char)(valor >> 16);
    destino[3] = (unsigned char)(valor >> 24);
}

static inline uint32_t LerUint32Registro(const unsigned char *origem) {
    return (uint32_t)origem[0] | (uint32_t)origem[1] << 8 | (uint32_t)origem[2] << 16 |
           (uint32_t)origem[3] << 24;
}

// Logs "   Fechando arquivo[%d]" and closes the descriptor when it is open;
// the descriptor becomes -1.
void FecharDescritorCripto(int *descritor);
// Arms the close of the calling thread's files for when it ends, so a thread
// that ends with a file open leaves no descriptor behind.
void FecharCriptoAoTerminarThread(void);

// Fetches the volume serial while the family holds 0; 0, or -1 with the
// message of ObterNumeroSerie.
int GarantirNumeroSerie(char *msg, int tamMsg);

// Refuses a null argument: 0 when present, else -1 with E#C0130.
int ArgumentoPresente(const void *argumento, const char *nomeArgumento, const char *funcao,
                      char *msg, int tamMsg);

#endif
