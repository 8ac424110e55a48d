// VerificarVersao: two version texts compared part by part.
#include "common/version_compare.h"

#include "common/coded_failure.h"
#include "common/host_messages.h"
#include "log/log.h"

#include <errno.h>
#include <limits.h>
#include <stdlib.h>
#include <string.h>

enum { TamanhoCopiaVersao = 1000 };

static void PartesVersao(const char *versao, int partes[3]);

int VerificarVersao(const char *versao1, const char *versao2) {
    GravarLog(6, TRACO_VERIFICAR_VERSAO, TextoTraco(versao1), TextoTraco(versao2));
    int a[3], b[3];
    PartesVersao(versao1, a);
    PartesVersao(versao2, b);
    for (int i = 0; i < 3; i++) {
        if (a[i] > b[i]) return 1;
        if (a[i] < b[i]) return -1;
    }
    return 0;
}

// The first three pieces between '.' and ',' (empty pieces skipped) as the
// runtime's atoi reads them; a missing piece counts 0.
static void PartesVersao(const char *versao, int partes[3]) {
    partes[0] = partes[1] = partes[2] = 0;
    if (!versao) return;
    char copia[TamanhoCopiaVersao];
    size_t n = strnlen(versao, sizeof copia - 1);
    memcpy(copia, versao, n);
    copia[n] = '\0';
    char *resto = nullptr;
    char *peca = strtok_r(copia, ".,", &resto);
    for (int i = 0; i < 3 && peca; i++) {
        errno = 0;
        long valor = strtol(peca, nullptr, 10);
        if (valor > INT_MAX) valor = INT_MAX;
        if (valor < INT_MIN) valor = INT_MIN;
        partes[i] = (int)valor;
        peca = strtok_r(nullptr, ".,", &resto);
    }
}
