// The media update's process-wide working state, empty between calls.
#ifndef VORMELIO_MEDIA_UPDATE_RESOURCES_H
#define VORMELIO_MEDIA_UPDATE_RESOURCES_H

#include <Vormelio.h>
#include <stdio.h>

// What one update holds from its start to its end. Every item starts empty
// or closed and LiberarRecursosAtualizacao brings it back there.
struct RecursosAtualizacaoMidia {
    unsigned char *Trabalho;             // list copy, copy buffer, pieces of the final write
    unsigned char *Embaralhamento;       // destination of one scrambling run
    unsigned char *Parametros;           // the parameter area, plain, then scrambled
    unsigned char *ComprovanteGuardado;  // the old receipt as stored (scrambled)
    int DescritorEntrada;                // -1 when closed
    int DescritorSaida;                  // -1 when closed
    FILE *Fluxo;                         // stream read for a digest
};

extern RecursosAtualizacaoMidia RecursosAtualizacao;

// The update's input files, cleared at the start of every call and handed
// to the self-test.
extern ArquivosEntrada EntradasAtualizacao[VORMELIO_MAX_ARQUIVOS];

// The one-entry list that AtualizarMidiaZUV keeps until its next call.
extern char *ListaAtualizacao;

// Frees the buffers, closes the descriptors and the stream that are held
// and empties the password in force; safe when nothing is held.
void LiberarRecursosAtualizacao(void);

// Frees a buffer of the state and forgets it.
void LiberarBufferAtualizacao(unsigned char **buffer);
// Closes a descriptor of the state and marks it closed.
void FecharDescritorAtualizacao(int *descritor);
// Closes the stream of the state and forgets it.
void FecharFluxoAtualizacao(void);

#endif
