// The media update's process-wide working state and its release.
#include "media/update_resources.h"

#include "media/generation.h"
#include "platform/descriptor_files.h"

#include <stdlib.h>

// Keeps the buffers, descriptors and stream that the update's stages share, and gives them back
// through helpers that test for the empty value, release, then reset. Because of the reset, a
// stage may drop a buffer early and the final release passes over it. Descriptors start at -1
// since 0 is a valid one.
RecursosAtualizacaoMidia RecursosAtualizacao = {nullptr, nullptr, nullptr, nullptr, -1, -1, nullptr};
ArquivosEntrada EntradasAtualizacao[VORMELIO_MAX_ARQUIVOS];
char *ListaAtualizacao = nullptr;

void LiberarRecursosAtualizacao(void) {
    LiberarBufferAtualizacao(&RecursosAtualizacao.Trabalho);
    // Null once AcrescentarRegistro has handed its block to Parametros, so one block is not freed
    // twice.
    LiberarBufferAtualizacao(&RecursosAtualizacao.Embaralhamento);
    LiberarBufferAtualizacao(&RecursosAtualizacao.Parametros);
    LiberarBufferAtualizacao(&RecursosAtualizacao.ComprovanteGuardado);
    FecharDescritorAtualizacao(&RecursosAtualizacao.DescritorEntrada);
    FecharDescritorAtualizacao(&RecursosAtualizacao.DescritorSaida);
    FecharFluxoAtualizacao();
    // The media password does not outlive the call that needed it.
    DefinirSenhaEmVigor(nullptr);
}

void LiberarBufferAtualizacao(unsigned char **buffer) {
    if (*buffer) {
        free(*buffer);
        *buffer = nullptr;
    }
}

void FecharDescritorAtualizacao(int *descritor) {
    // FecharSaidaAtualizacao marks DescritorSaida -1 before it closes the output, which keeps this
    // from closing the same number again.
    if (*descritor != -1) {
        FecharDescritor(*descritor);
        *descritor = -1;
    }
}

void FecharFluxoAtualizacao(void) {
    if (RecursosAtualizacao.Fluxo) {
        FecharStream(RecursosAtualizacao.Fluxo);
        RecursosAtualizacao.Fluxo = nullptr;
    }
}
