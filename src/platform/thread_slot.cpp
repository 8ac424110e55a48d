// Thread-local slots on POSIX thread keys.
#include "platform/thread_slot.h"

#include <errno.h>
#include <pthread.h>
#include <stdio.h>
#include <string.h>

int AlocarSlotThread(uint32_t *indice) {
    if (!indice) return EINVAL;
    pthread_key_t chave;
    int erro = pthread_key_create(&chave, nullptr);
    if (erro != 0) return erro;
    *indice = (uint32_t)chave;
    return 0;
}

int GravarSlotThread(uint32_t indice, void *valor) {
    return pthread_setspecific((pthread_key_t)indice, valor);
}

void *LerSlotThread(uint32_t indice, int *erro) {
    if (erro) *erro = 0;
    return pthread_getspecific((pthread_key_t)indice);
}

const char *TextoErroSistema(int codigo, char *saida, int tamanho) {
    if (!saida || tamanho < 1) return saida;
    char texto[256];
    const char *descricao = strerror_r(codigo, texto, sizeof texto);
    snprintf(saida, (size_t)tamanho, "%s\r\n", descricao ? descricao : "");
    return saida;
}
