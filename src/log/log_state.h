// The log's process-wide state, shared by its opening, its writer and its
// memory log. Every field except the open-pending flag is read and changed
// under the log mutex; the flag is also tested without it, atomically.
#ifndef VORMELIO_LOG_STATE_H
#define VORMELIO_LOG_STATE_H

#include "platform/mutex.h"

#include <stdint.h>

#define TAM_LINHA_LOG 200000       // line buffer of GravarLog
#define MAX_LINHA_LOG 199998       // longest line, prefix included
#define TAM_DADOS_BLOCO 512
#define BLOCOS_POR_RESERVA 10240
#define TAM_COPIA_NOME 30
#define TAM_PROGRAMA 200
#define TAM_NOME_BASE 512
#define TAM_BANNER 1000

// One block of the memory log.
typedef struct BlocoLog {
    int32_t usados;            // bytes of data in this block, 1 to 512
    int32_t tamanhoMensagem;   // first block of a message: its whole length
    struct BlocoLog *proximoBloco;     // next block of the same message
    struct BlocoLog *proximoElemento;  // next element of the list holding it
    char dados[TAM_DADOS_BLOCO];
} BlocoLog;

typedef struct ListaBlocos {
    int32_t quantidade;
    BlocoLog *primeiro;
    BlocoLog *ultimo;
} ListaBlocos;

typedef struct EstadoLog {
    int32_t aberturaPendente;  // 1: the next line at or below the level opens the file
    int32_t descritor;         // the open log file, -1 when none
    const char *nomeLog;       // shown in the log's failure messages
    char copiaNome[TAM_COPIA_NOME];
    char programa[TAM_PROGRAMA];
    char nomeBase[TAM_NOME_BASE];  // folder/program_pid, fixed at the first open
    int32_t nivelUltimoBanner;     // NivelLog when the last line passed the writer
    MutexSistema *mutex;
    ListaBlocos livres;
    ListaBlocos mensagens;
    BlocoLog *reserva;             // the one pool of blocks, never given back
    int32_t reaberturaPedida;
} EstadoLog;

extern EstadoLog ControleLog;

// Who takes the log mutex: a line's writing and the log's opening report a
// failure on standard error under codes of their own; the others are quiet.
enum UsoMutexLog { MutexLogCalado, MutexLogEscrita, MutexLogAbertura };

// Takes the log mutex, creating it on first need. On failure a writing or
// an opening reports it (creation or wait) on standard error, sets NivelLog
// to 0 and returns NULL; a quiet use fails silently and leaves the level.
MutexSistema *TomarMutexLog(UsoMutexLog uso);

// Under the mutex: fixes the names at the first call, closes any open file
// and creates the log file empty. 0, or the runtime's error number.
int AbrirArquivoLog(void);
// The file name: base name and ".LOG".
void NomeArquivoLog(char *saida, int tamanho);

// Line formats shared by GravarLog and GravarLogHexa; a cut line is
// announced by the truncation notice at the same level.
void EntregarLinhaLog(int nivel, const char *linha, int tamanho, int cortada);

// The memory log, under the mutex.
BlocoLog *ObterBlocoLog(ListaBlocos *lista);
void GuardarMensagemLog(const char *texto, int tamanho);
// Writes the stored messages to the file; -1 when the file's status cannot
// be read (nothing written, nothing taken off).
int ReproduzirMemoriaLog(void);

#endif
