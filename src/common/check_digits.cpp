// Modulus-11 check digits of Brazilian taxpayer numbers (CPF and CNPJ).
#include "common/text.h"

#include <string.h>

// Computes the two check digits in turn and compares each with the one in the text. The second
// pass starts one weight higher and also sums the first check digit, already verified by then. The
// CPF and CNPJ entry points differ only in length and weights.
int VerificarDigitos(const char *documento, int digitos, int pesoInicial, int pesoMinimo,
                     int pesoSeguinte, char *msg, int tamMsg) {
    // A text shorter than its digits would be read past its end.
    if (!documento || digitos < 2 || strnlen(documento, (size_t)digitos) < (size_t)digitos) {
        FormatarMensagem(msg, tamMsg, "Documento inválido! Deveria ter %d dígitos.", digitos);
        return -1;
    }
    for (int k = 0; k < 2; k++) {
        int peso = pesoInicial + k;
        int soma = 0;
        for (int i = 0; i < digitos - 2 + k; i++) {
            soma += (documento[i] - '0') * peso;
            if (--peso < pesoMinimo) peso = pesoSeguinte;
        }
        int resto = soma % 11;
        // Both callers pass 2 as the minimum, so remainders 0 and 1 give 0; a sum of 162 leaves 8
        // and gives 3.
        int esperado = resto < pesoMinimo ? 0 : 11 - resto;
        int achado = documento[digitos - 2 + k] - '0';
        if (achado != esperado) {
            FormatarMensagem(msg, tamMsg,
                             "O dígito verificador %d não confere! Tem valor %d mas deveria ter %d.",
                             k + 1, achado, esperado);
            return -1;
        }
    }
    return 0;
}

int VerificarDigitosCNPJ(const char *documento, char *msg, int tamMsg) {
    return VerificarDigitos(documento, 14, 5, 2, 9, msg, tamMsg);
}

int VerificarDigitosCPF(const char *documento, char *msg, int tamMsg) {
    // Weights run 10 to 2, then 11 to 2, so no digit is multiplied by a restarted weight.
    return VerificarDigitos(documento, 11, 10, 2, 11, msg, tamMsg);
}
