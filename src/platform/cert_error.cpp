// Per-thread last error of the certificate and signed-message services.
#include "platform/cert_error.h"

#include <openssl/err.h>
#include <stdio.h>
#include <string.h>

namespace {

thread_local uint32_t codigoUltimoErro;
thread_local char textoUltimoErro[320];

void GuardarTexto(const char *texto) {
    size_t n = strlen(texto);
    if (n > sizeof textoUltimoErro - 2) n = sizeof textoUltimoErro - 2;
    memcpy(textoUltimoErro, texto, n);
    textoUltimoErro[n] = '\0';
    if (n > 0 && textoUltimoErro[n - 1] != '\n') {
        textoUltimoErro[n] = '\n';
        textoUltimoErro[n + 1] = '\0';
    }
}

}  // namespace

uint32_t UltimoErroCertificado(void) { return codigoUltimoErro; }

const char *TextoUltimoErroCertificado(void) { return textoUltimoErro; }

void DefinirErroCertificado(uint32_t codigo) {
    codigoUltimoErro = codigo;
    GuardarTexto(TextoErroCertificado(codigo));
}

void DefinirErroOpenSSL(uint32_t codigoPadrao) {
    // The earliest entry: the cause, before the layers that passed it on.
    unsigned long erro = ERR_peek_error();
    if (erro == 0) {
        DefinirErroCertificado(codigoPadrao);
        return;
    }
    char texto[256];
    ERR_error_string_n(erro, texto, sizeof texto);
    ERR_clear_error();
    codigoUltimoErro = (uint32_t)erro;
    GuardarTexto(texto);
}

void DefinirErroSistemaCertificado(int numero) {
    char texto[256];
    // The GNU form returns the text; it may or may not use the buffer.
    const char *t = strerror_r(numero, texto, sizeof texto);
    codigoUltimoErro = (uint32_t)numero;
    GuardarTexto(t ? t : "");
}
