// Option parsing over a process-wide state, and reading of blank-separated or
// quoted fields of a line.
#include "common/options.h"

#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include "common/text.h"
#include "log/log.h"
#include "platform/console.h"

namespace vormelio {

// getopt walks the arguments through this shared state, one letter a call: optind is the current
// argument and posicaoOpcao the letter within it, where 1 means a fresh argument. Both must be set
// back to 1 to parse another list, and parsing on two threads at once would mix their positions.
// obter_campo keeps no state here; its position is the caller's cursor.
int optind = 1;
int posicaoOpcao = 1;
int opterr = 1;
int optopt = 0;
char *optarg = nullptr;

// Moves to the next letter, or to the next argument when this one is used up.
static void AvancarLetra(const char *argumento) {
    if (argumento[++posicaoOpcao] == '\0') {
        optind++;
        posicaoOpcao = 1;
    }
}

// Returns the letter, '+' for an argument starting with plus, -1 at the end, 0 for an unknown
// letter or a missing value, and '?' when that character itself is not accepted. With "ab:", the
// arguments "-ab" "x" give a, then b with optarg "x".
int getopt(int argc, char *const argv[], const char *opcoes) {
    if (posicaoOpcao == 1) {
        if (optind >= argc || !argv[optind]) return -1;
        const char *argumento = argv[optind];
        if ((argumento[0] != '-' && argumento[0] != '+') || argumento[1] == '\0') return -1;
        if (strcmp(argumento, "--") == 0) {
            optind++;
            return -1;
        }
        if (argumento[0] == '+') {
            optarg = argv[optind] + 1;
            optind++;
            return '+';
        }
    }
    char *argumento = argv[optind];
    // The unsigned cast keeps letters above 127 from turning negative and being taken for the -1
    // end mark.
    int letra = (unsigned char)argumento[posicaoOpcao];
    optopt = letra;
    const char *achada = opcoes ? strchr(opcoes, letra) : nullptr;
    // A colon marks options that take a value, so it can never be a letter itself.
    if (letra == ':' || !achada) {
        if (opterr) EscreverErroPadrao("%s%s%c\n", argv[0], ": illegal option -- ", letra);
        AvancarLetra(argumento);
        return letra == '?' ? '?' : 0;
    }
    if (achada[1] == ':') {
        if (argumento[posicaoOpcao + 1] != '\0') {
            optarg = argumento + posicaoOpcao + 1;
            optind++;
        } else if (optind + 1 < argc) {
            optarg = argv[optind + 1];
            optind += 2;
        } else {
            optind++;
            posicaoOpcao = 1;
            if (opterr)
                EscreverErroPadrao("%s%s%c\n", argv[0], ": option requires an argument -- ", letra);
            return 0;
        }
        posicaoOpcao = 1;
        return letra;
    }
    optarg = nullptr;
    AvancarLetra(argumento);
    return letra;
}

// One blank ends a field, so two in a row yield an empty field between them. At the end of the
// text the cursor stays put and further calls give empty fields.
void obter_campo(char **cursor, char *saida, int tamanho) {
    if (!cursor || !*cursor || !saida) return;
    char *p = *cursor;
    if (*p == '\0' || *p == '\n' || *p == ' ') {
        if (tamanho >= 1) saida[0] = '\0';
        if (*p != '\0') p++;
    } else if (*p == '"') {
        const char *inicio = p + 1;
        size_t comprimento = strcspn(inicio, "\"");
        CopiarParteCortada(saida, tamanho, inicio, comprimento);
        // The cursor passes the whole field, even when it was cut, so the
        // next call starts at the next field.
        p += 1 + comprimento;
        if (*p == '"') p++;
        // Skips the separator after the closing quote: from "a b" c, quotes included, the field is
        // a b and the cursor lands on c.
        if (*p != '\0') p++;
    } else {
        size_t comprimento = strcspn(p, " ");
        CopiarParteCortada(saida, tamanho, p, comprimento);
        p += comprimento;
        if (*p != '\0') p++;
    }
    *cursor = p;
    GravarLog(5, "    obter_campo(%x, %s)\n", (unsigned)(uintptr_t)p, tamanho >= 1 ? saida : "");
}

}  // namespace vormelio
