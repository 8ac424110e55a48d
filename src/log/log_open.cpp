// Opening the log file: its folder, program name and base name are fixed at
// the first open; every open creates the file empty.
#include "log/log_state.h"
#include "log/log.h"
#include "log/log_texts.h"

#include "platform/console.h"
#include "platform/environment.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/file_status.h"
#include "platform/text_files.h"

#include <errno.h>
#include <stdio.h>
#include <string.h>

static void FixarPrograma(void);
static void FixarNomeBase(void);

// A folder and program name too long for the base name: a cut name would
// put the file somewhere else, so every open of it fails instead.
static int nomeBaseCortado = 0;

int AbrirLog(void) {
    if (!__atomic_load_n(&ControleLog.aberturaPendente, __ATOMIC_ACQUIRE)) return 0;
    MutexSistema *mutex = TomarMutexLog(MutexLogAbertura);
    if (!mutex) {
        __atomic_store_n(&ControleLog.aberturaPendente, 0, __ATOMIC_RELEASE);
        return 1;
    }
    // Tested again under the mutex: of two threads that log their first
    // lines at once, only one opens the file.
    if (!ControleLog.aberturaPendente) {
        LiberarMutex(mutex);
        return 0;
    }
    __atomic_store_n(&ControleLog.aberturaPendente, 0, __ATOMIC_RELEASE);
    int erro = AbrirArquivoLog();
    if (erro != 0) {
        char arquivo[TAM_NOME_BASE + 8], texto[256];
        NomeArquivoLog(arquivo, sizeof arquivo);
        EscreverErroPadrao(ERRO_ABRIR_LOG, ControleLog.nomeLog, arquivo, erro,
                           TextoErroRuntime(erro, texto, sizeof texto));
        NivelLog.store(0, std::memory_order_relaxed);
        LiberarMutex(mutex);
        return 1;
    }
    LiberarMutex(mutex);
    return 0;
}

int AbrirArquivoLog(void) {
    if (!ControleLog.programa[0]) FixarPrograma();
    if (!ControleLog.nomeBase[0]) FixarNomeBase();
    if (nomeBaseCortado) return ENAMETOOLONG;
    if (ControleLog.descritor >= 0) {
        FecharArquivoTexto(ControleLog.descritor);
        ControleLog.descritor = -1;
    }
    char arquivo[TAM_NOME_BASE + 8];
    NomeArquivoLog(arquivo, sizeof arquivo);
    int descritor = CriarArquivoTexto(arquivo);
    if (descritor < 0) return errno ? errno : EIO;
    ControleLog.descritor = descritor;
    return 0;
}

void NomeArquivoLog(char *saida, int tamanho) {
    if (snprintf(saida, (size_t)tamanho, "%s%s", ControleLog.nomeBase, ".LOG") < 0) saida[0] = '\0';
}

// The log name without its folder and without its extension.
static void FixarPrograma(void) {
    const char *nome = ControleLog.nomeLog ? ControleLog.nomeLog : "";
    const char *barra = UltimoSeparador(nome, "\\/");
    if (barra) nome = barra + 1;
    if (snprintf(ControleLog.programa, sizeof ControleLog.programa, "%s", nome) < 0)
        ControleLog.programa[0] = '\0';
    char *ponto = strrchr(ControleLog.programa, '.');
    if (ponto) *ponto = '\0';
}

// The folder from DIRLOG, else "c:\temp" when it is a folder, else the
// system's temporary folder; then "folder/program_pid".
static void FixarNomeBase(void) {
    char temporaria[TAM_NOME_BASE];
    const char *pasta = LerVariavelAmbiente("DIRLOG");
    if (!pasta) {
        if (PastaExiste("c:\\temp"))
            pasta = "c:\\temp";
        else if (ObterPastaTemporariaSistema(temporaria, sizeof temporaria) > 0)
            pasta = temporaria;
        else
            pasta = "c:\\temp";
    }
    int n = snprintf(ControleLog.nomeBase, sizeof ControleLog.nomeBase, "%s/%s_%d", pasta,
                     ControleLog.programa, ObterIdProcesso());
    if (n < 0) ControleLog.nomeBase[0] = '\0';
    if (n >= (int)sizeof ControleLog.nomeBase) nomeBaseCortado = 1;
}
