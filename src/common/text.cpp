// Trimmed copies, hexadecimal decoding, field splitting and messages cut to
// fit the caller's buffer.
#include "common/text.h"

#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "log/log.h"
#include "platform/paths.h"

// Copies, splits, decodes and formats texts for the other subsystems, mostly into buffers the
// caller supplies with their size. The cut copies meet in CopiarParteCortada, and the message
// functions in FormatarMensagemLista, so the rules for null and short buffers are kept there.
// ReportarMensagemCodificada joins the formatting to the log, with FormatarTextoAlocado giving it
// the uncut text. SepararCampo keeps its place in the caller's pointer, so no state is shared
// between calls.
char *CopiarSemBrancos(const void *origem, int32_t tamanho, char *destino) {
    if (!destino) return destino;
    destino[0] = '\0';
    if (tamanho <= 0 || !origem) return destino;
    const unsigned char *campo = (const unsigned char *)origem;
    int32_t copiados = 0;
    int32_t fim = 0;  // just after the last copied byte that is not a blank
    for (int32_t i = 0; i < tamanho; i++) {
        unsigned char c = campo[i];
        // Blanks and NULs are skipped just until the first byte is copied; a later NUL is copied
        // like any other byte. With two blanks, AB and two blanks, copiados ends at 4 and fim at
        // 2, which leaves AB.
        if (copiados == 0 && (c == ' ' || c == '\0')) continue;
        destino[copiados++] = (char)c;
        if (c != ' ') fim = copiados;
    }
    destino[fim] = '\0';
    return destino;
}

static int ValorHexa(unsigned char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Digits pair up by their index, the even one giving the high half. A byte counts once its second
// digit is read: 4A7 returns 1 with 0x4A, and the lone 7 leaves 0x70 in the next, uncounted byte.
// The first character that is not a digit ends the decoding.
int HexaParaBytes(const char *hexa, int caracteres, unsigned char *saida, int maximo) {
    if (caracteres < 1 || !hexa || !saida) return 0;
    int produzidos = 0;
    for (int i = 0; i < caracteres && hexa[i] != '\0' && produzidos < maximo; i++) {
        int valor = ValorHexa((unsigned char)hexa[i]);
        if (valor < 0) break;
        if (i % 2 == 0) {
            saida[produzidos] = (unsigned char)(valor << 4);
        } else {
            saida[produzidos] = (unsigned char)(saida[produzidos] | valor);
            produzidos++;
        }
    }
    return produzidos;
}

// Pass the text on the first call and null afterwards. The delimiters are overwritten with NUL, so
// the text must be writable: a;;b split at ; gives a, an empty field, b and then null.
char *SepararCampo(char *texto, const char *delimitadores, char **proximo) {
    if (!proximo) return nullptr;
    char *campo = texto ? texto : *proximo;
    if (!campo) return nullptr;
    char *delimitador = delimitadores ? strpbrk(campo, delimitadores) : nullptr;
    if (delimitador) {
        *delimitador = '\0';
        *proximo = delimitador + 1;
    } else {
        *proximo = nullptr;
    }
    return campo;
}

int TextoPresente(const char *texto) {
    return texto && texto[strspn(texto, " ")] != '\0';
}

size_t CopiarTextoCortado(char *saida, int tamanho, const char *texto) {
    // The size is tested first because a negative one would become a huge limit for strnlen.
    // Counting stops at tamanho, so a long text is not read to its end.
    return CopiarParteCortada(saida, tamanho, texto, tamanho < 1 ? 0 : strnlen(texto, (size_t)tamanho));
}

size_t CopiarParteCortada(char *saida, int tamanho, const char *inicio, size_t comprimento) {
    if (tamanho < 1 || !saida) return 0;
    size_t copiar = comprimento < (size_t)(tamanho - 1) ? comprimento : (size_t)(tamanho - 1);
    memcpy(saida, inicio, copiar);
    saida[copiar] = '\0';
    return copiar;
}

void FormatarMensagem(char *msg, int tamMsg, const char *formato, ...) {
    va_list argumentos;
    va_start(argumentos, formato);
    FormatarMensagemLista(msg, tamMsg, formato, argumentos);
    va_end(argumentos);
}

int FalharComMensagem(char *msg, int tamMsg, const char *formato, ...) {
    va_list argumentos;
    va_start(argumentos, formato);
    FormatarMensagemLista(msg, tamMsg, formato, argumentos);
    va_end(argumentos);
    return -1;
}

void FormatarMensagemLista(char *msg, int tamMsg, const char *formato, va_list argumentos) {
    if (!msg || tamMsg < 1) return;
    if (!formato) {
        msg[0] = '\0';
        return;
    }
    vsnprintf(msg, (size_t)tamMsg, formato, argumentos);
}

char *FormatarTextoAlocado(const char *formato, va_list argumentos) {
    // A va_list cannot be walked twice, so the copy serves the measuring pass and the original the
    // writing pass.
    va_list copia;
    va_copy(copia, argumentos);
    int n = vsnprintf(nullptr, 0, formato ? formato : "", copia);
    va_end(copia);
    if (n < 0) n = 0;
    char *texto = (char *)malloc((size_t)n + 1);
    if (!texto) return nullptr;
    vsnprintf(texto, (size_t)n + 1, formato ? formato : "", argumentos);
    return texto;
}

void ReportarMensagemCodificada(int nivel, const char *codigo, char *msg, int tamMsg,
                                const char *formato, va_list argumentos) {
    va_list copia;
    va_copy(copia, argumentos);
    // The text is complete before msg is written, so an argument may point into msg. The copy
    // leaves argumentos unread for the fallback below.
    char *texto = FormatarTextoAlocado(formato, copia);
    va_end(copia);
    if (texto) {
        // Passed through %s so that percent signs inside the finished text are not taken as
        // formats.
        FormatarMensagem(msg, tamMsg, "%s", texto);
        GravarLog(nivel, "%s: %s\n", codigo, texto);
        free(texto);
        return;
    }
    char reserva[1024];
    vsnprintf(reserva, sizeof reserva, formato ? formato : "", argumentos);
    FormatarMensagem(msg, tamMsg, "%s", reserva);
    GravarLog(nivel, "%s: %s\n", codigo, reserva);
}

// The result points into caminho and lives as long as it does; null gives an empty text.
// C:name.txt gives name.txt, while in ab:c the second character is no colon, so nothing is
// dropped.
const char *NomeBaseCaminho(const char *caminho) {
    if (!caminho) return "";
    char letra = caminho[0];
    if (((letra >= 'A' && letra <= 'Z') || (letra >= 'a' && letra <= 'z')) && caminho[1] == ':')
        caminho += 2;
    const char *barra = UltimoSeparador(caminho, "\\/");
    return barra ? barra + 1 : caminho;
}
