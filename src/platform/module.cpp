// The module's file name through the dynamic loader.
#include "platform/module.h"

#include <dlfcn.h>
#include <errno.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

// Asks the loader which file holds the address of ObterArquivoProprioModulo itself, then makes a
// relative answer absolute. The result is built in a local buffer and copied out only when it
// fits, so caminho stays empty on failure.
static void CopiarTexto(char *destino, int tamanho, const char *texto) {
    if (!destino || tamanho < 1) return;
    snprintf(destino, (size_t)tamanho, "%s", texto ? texto : "");
}

static const char *NomeBase(const char *caminho) {
    const char *barra = strrchr(caminho, '/');
    return barra ? barra + 1 : caminho;
}

int ObterArquivoProprioModulo(char *caminho, int tamanho, char *textoErro, int tamTexto) {
    CopiarTexto(textoErro, tamTexto, "");
    if (!caminho || tamanho < 1) return -2;
    caminho[0] = '\0';
    Dl_info info;
    memset(&info, 0, sizeof info);
    if (dladdr((const void *)&ObterArquivoProprioModulo, &info) == 0 || !info.dli_fname) {
        const char *erro = dlerror();
        CopiarTexto(textoErro, tamTexto, erro ? erro : "módulo não encontrado");
        return -1;
    }
    char absoluto[PATH_MAX];
    const char *nome = info.dli_fname;
    if (nome[0] != '/') {
        // The loader names the main program as it was started; the kernel
        // knows its real file.
        ssize_t n = readlink("/proc/self/exe", absoluto, sizeof absoluto - 1);
        // readlink writes no terminator; the size passed to it left one byte free.
        if (n > 0) {
            absoluto[n] = '\0';
        }
        // The program's path is used only when the base names agree: "./app" matches "/opt/app",
        // while "lib/x.so" does not and is resolved by realpath from the current folder.
        if (n <= 0 || strcmp(NomeBase(absoluto), NomeBase(nome)) != 0) {
            if (!realpath(nome, absoluto)) {
                CopiarTexto(textoErro, tamTexto, strerror(errno));
                return -1;
            }
        }
        nome = absoluto;
    }
    if (strlen(nome) >= (size_t)tamanho) {
        CopiarTexto(textoErro, tamTexto, strerror(ENAMETOOLONG));
        return -2;
    }
    memcpy(caminho, nome, strlen(nome) + 1);
    return 0;
}
