// Hexadecimal dumps of a buffer as one log line.
#include "log/log_state.h"
#include "log/log.h"
#include "log/log_texts.h"

#include "platform/clock.h"
#include "platform/process.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

// Builds one log line that shows a buffer in hexadecimal and as characters. GravarLogHexa writes
// the prefix, FormatarHexa adds the rows behind it, and below level 9 a long buffer shows just its
// two ends. The line grows in a heap buffer of its own, outside the log mutex, and is freed once
// EntregarLinhaLog has passed it to the writer.
#define LIMITE_DUMP_INTEIRO 1000
#define PARTE_DUMP 256

static int Acrescentar(char *saida, int tamanho, int usado, const char *texto, int n);

void GravarLogHexa(int nivel, const void *dados, int tamanho) {
    // A level above the current one does not open the file, but the line is still built: at level
    // 0 the writer may keep it in memory.
    if (__atomic_load_n(&ControleLog.aberturaPendente, __ATOMIC_ACQUIRE) && nivel <= NivelLog.load(std::memory_order_relaxed) &&
        AbrirLog() == 1)
        return;
    if (!dados || tamanho < 0) tamanho = 0;
    HoraLocal hora;
    ObterHoraLocal(&hora);
    char *linha = (char *)malloc(TAM_LINHA_LOG);
    if (!linha) return;
    // Counts the terminator, so a full line has MAX_LINHA_LOG characters, the length the cut test
    // at the end looks for.
    const int espaco = MAX_LINHA_LOG + 1;
    int usado = snprintf(linha, espaco, PREFIXO_LINHA_HEXA, hora.dia, hora.mes, hora.hora,
                         hora.minuto, hora.segundo, hora.milissegundo, ObterIdThread(), nivel,
                         tamanho);
    const unsigned char *bytes = (const unsigned char *)dados;
    // For 1500 bytes this shows 0 to 255, reports 988 skipped and resumes at offset 1244.
    if (NivelLog.load(std::memory_order_relaxed) < 9 && tamanho > LIMITE_DUMP_INTEIRO) {
        FormatarHexa(linha + usado, espaco - usado, bytes, PARTE_DUMP);
        usado += (int)strlen(linha + usado);
        char salto[200];
        int n = snprintf(salto, sizeof salto, SALTO_HEXA, tamanho - 2 * PARTE_DUMP,
                         tamanho - PARTE_DUMP);
        usado = Acrescentar(linha, espaco, usado, salto, n);
        FormatarHexa(linha + usado, espaco - usado, bytes + tamanho - PARTE_DUMP, PARTE_DUMP);
    } else {
        FormatarHexa(linha + usado, espaco - usado, bytes, tamanho);
    }
    usado += (int)strlen(linha + usado);
    // A dump that filled the line buffer is announced as cut, like a long text.
    EntregarLinhaLog(nivel, linha, usado, usado >= MAX_LINHA_LOG);
    free(linha);
}

// 16 bytes a row: hexadecimal, three blanks, the printable characters.
void FormatarHexa(char *saida, int tamanho, const void *dados, int quantidade) {
    if (!saida || tamanho < 1) return;
    saida[0] = '\0';
    const unsigned char *bytes = (const unsigned char *)dados;
    if (!bytes) quantidade = 0;
    int usado = 0;
    for (int inicio = 0; inicio < quantidade; inicio += 16) {
        char fila[128];
        int n = 0;
        // The first row follows 12 columns of label, from the prefix or the skip text; later rows
        // are indented to line up with it.
        if (inicio > 0) n += snprintf(fila + n, sizeof fila - n, "%12s", "");
        for (int i = 0; i < 16; i++) {
            if (inicio + i < quantidade)
                n += snprintf(fila + n, sizeof fila - n, "%2.2x ", bytes[inicio + i]);
            else
                n += snprintf(fila + n, sizeof fila - n, "   ");
        }
        n += snprintf(fila + n, sizeof fila - n, "   ");
        for (int i = 0; i < 16; i++) {
            unsigned char c = inicio + i < quantidade ? bytes[inicio + i] : ' ';
            fila[n++] = c >= 0x20 && c <= 0x7E ? (char)c : '.';
        }
        fila[n++] = '\n';
        usado = Acrescentar(saida, tamanho, usado, fila, n);
    }
    // Full rows get one more newline, a blank line; an empty buffer gets just this newline.
    if (quantidade % 16 == 0) usado = Acrescentar(saida, tamanho, usado, "\n", 1);
}

// Appends n bytes, cut to the room left; returns the new length.
static int Acrescentar(char *saida, int tamanho, int usado, const char *texto, int n) {
    // One byte stays reserved for the terminator: with tamanho 10 and usado 7, five bytes are cut
    // to two and 9 is returned.
    int resta = tamanho - 1 - usado;
    if (n > resta) n = resta < 0 ? 0 : resta;
    memcpy(saida + usado, texto, (size_t)n);
    saida[usado + n] = '\0';
    return usado + n;
}
