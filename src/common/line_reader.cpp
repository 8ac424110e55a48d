// Reading a text file line by line through one stream a thread:
// AbrirArquivoBinario, LerRegistroArquivo, FecharArquivoBinario.
#include "Vormelio.h"
#include "common/errno_texts.h"
#include "common/coded_failure.h"
#include "common/host_messages.h"
#include "log/log.h"
#include "platform/text_read.h"
#include "platform/thread_slot.h"

#include <errno.h>
#include <string.h>

// The line stream of the calling thread: NULL while it has no file open.
// Threads that read files of their own at once never see each other's
// lines; a file is opened, read and closed on one thread.
static thread_local StreamTexto *StreamLinhas = nullptr;

static void FecharStreamLinhas(void);
// A thread that ends with its file open has it closed.
static FimDeThread FimLinhas = FIM_DE_THREAD(FecharStreamLinhas);

int AbrirArquivoBinario(char *nome, char *msg, int tamMsg) {
    GravarLog(3, TRACO_ABRIR_ARQUIVO_BINARIO, TextoTraco(nome), PonteiroTraco(msg), tamMsg);
    LimparMensagem(msg, tamMsg);
    if (!nome || !nome[0]) return ReportarFalha(705, msg, tamMsg, MSG_0705);
    FecharStreamLinhas();
    StreamLinhas = AbrirStreamTexto(nome);
    if (!StreamLinhas) {
        int erro = errno;
        return ReportarFalha(706, msg, tamMsg, MSG_0706, nome, MensagensErrno(erro));
    }
    GravarLog(3, LOG_ABRIU_ARQUIVO, DescritorStreamTexto(StreamLinhas), nome);
    ArmarFimDeThread(&FimLinhas);
    return 0;
}

int LerRegistroArquivo(char *linha, int tam, char *msg, int tamMsg, int *lidos) {
    GravarLog(3, TRACO_LER_REGISTRO_ARQUIVO, PonteiroTraco(linha), tam, PonteiroTraco(msg), tamMsg,
              PonteiroTraco(lidos));
    LimparMensagem(msg, tamMsg);
    if (!StreamLinhas) return ReportarFalha(707, msg, tamMsg, MSG_0707);
    // A line buffer that cannot take one character would never advance.
    if (!linha || tam < 2) return ReportarFalha(708, msg, tamMsg, MSG_0708, MensagensErrno(EINVAL));
    int n = LerLinhaStreamTexto(StreamLinhas, linha, tam);
    if (n > 0) {
        char *cr = strchr(linha, '\r');
        if (cr) *cr = '\0';
        char *lf = strchr(linha, '\n');
        if (lf) *lf = '\0';
        if (lidos) *lidos = (int)strlen(linha);
        return 1;
    }
    int erro = errno;
    linha[0] = '\0';
    if (lidos) *lidos = 0;
    int resultado = 0;
    if (n < 0) resultado = ReportarFalha(708, msg, tamMsg, MSG_0708, MensagensErrno(erro));
    FecharStreamLinhas();
    return resultado;
}

int FecharArquivoBinario(void) {
    GravarLog(3, TRACO_FECHAR_ARQUIVO_BINARIO);
    FecharStreamLinhas();
    return 0;
}

// Closes and forgets the line stream, when one is open.
static void FecharStreamLinhas(void) {
    if (!StreamLinhas) return;
    GravarLog(3, LOG_FECHANDO_ARQUIVO, DescritorStreamTexto(StreamLinhas));
    FecharStreamTexto(StreamLinhas);
    StreamLinhas = nullptr;
}
