// Decimal fields: the comparison of a version text and counted numeric fields.
#include "common/text.h"

#include <limits.h>
#include <string.h>

#include "log/log.h"

static int LerDecimal(const char *texto);

int TestarVersaoParametros(int maior, int menor, int revisao, char *versao) {
    GravarLog(3, "  TestarVersaoParametros(%d, %d, %d, %s)\n", maior, menor, revisao,
              versao ? versao : "(null)");
    int partes[3] = {0, 0, 0};
    char *proximo = nullptr;
    char *campo = versao ? SepararCampo(versao, ".", &proximo) : nullptr;
    // Every dot is overwritten, also those of the fields beyond the third.
    for (int i = 0; campo; i++) {
        if (i < 3) partes[i] = LerDecimal(campo);
        campo = SepararCampo(nullptr, ".", &proximo);
    }
    const int dados[3] = {maior, menor, revisao};
    int retorno = 0;
    for (int i = 0; i < 3 && retorno == 0; i++) {
        if (dados[i] < partes[i]) retorno = -1;
        else if (dados[i] > partes[i]) retorno = 1;
    }
    GravarLog(3, "    retorno TestarVersaoParametros: %d\n", retorno);
    return retorno;
}

int ConverterCampoNumerico(const void *campo, int tamanho) {
    // A size outside 0 to 99 reads nothing below 0 and the first 99 bytes above.
    if (!campo || tamanho < 0) tamanho = 0;
    if (tamanho > 99) tamanho = 99;
    char texto[100];
    memcpy(texto, campo ? campo : "", (size_t)tamanho);
    texto[tamanho] = '\0';
    return LerDecimal(texto);
}

// Leading white space, an optional sign and the digits that follow; 0 without
// digits. A number beyond the int range stops at its limit.
static int LerDecimal(const char *texto) {
    const char *p = texto;
    while (*p == ' ' || (*p >= '\t' && *p <= '\r')) p++;
    bool negativo = false;
    if (*p == '+' || *p == '-') negativo = *p++ == '-';
    long long valor = 0;
    for (; *p >= '0' && *p <= '9'; p++) {
        valor = valor * 10 + (*p - '0');
        if (valor > (long long)INT_MAX + 1) valor = (long long)INT_MAX + 1;
    }
    if (negativo) valor = -valor;
    if (valor > INT_MAX) valor = INT_MAX;
    return (int)valor;
}
