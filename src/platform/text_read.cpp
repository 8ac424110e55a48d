// Text-mode reading on a descriptor with a buffer of its own.
#include "platform/text_read.h"

#include "platform/descriptor_files.h"
#include "platform/paths.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

enum { TamanhoBufferTexto = 4096, FimTexto = -1, ErroTexto = -2 };

struct StreamTexto {
    int descritor;
    int inicio;          // next byte of buffer to hand out
    int fim;             // bytes held in buffer
    int fimArquivo;      // the end (or a Ctrl-Z) was reached
    int erro;            // errno of the read error, 0 while none
    int devolvido;       // a byte read ahead after a carriage return, or -1
    unsigned char buffer[TamanhoBufferTexto];
};

static int ProximoByte(StreamTexto *stream);
static int ProximoCaractere(StreamTexto *stream);

StreamTexto *AbrirStreamTexto(const char *caminho) {
    char sistema[TAM_CAMINHO_SISTEMA];
    if (CaminhoSistema(caminho, sistema, sizeof sistema) != 0) return nullptr;
    int descritor = DescritorSemPasta(open(sistema, O_RDONLY | O_CLOEXEC));
    if (descritor < 0) return nullptr;
    StreamTexto *stream = (StreamTexto *)calloc(1, sizeof(StreamTexto));
    if (!stream) {
        close(descritor);
        errno = ENOMEM;
        return nullptr;
    }
    stream->descritor = descritor;
    stream->devolvido = -1;
    return stream;
}

int LerLinhaStreamTexto(StreamTexto *stream, char *linha, int tamanho) {
    if (!stream || !linha || tamanho < 1) {
        errno = EINVAL;
        return -1;
    }
    int lidos = 0;
    while (lidos < tamanho - 1) {
        int c = ProximoCaractere(stream);
        if (c < 0) break;
        linha[lidos++] = (char)c;
        if (c == '\n') break;
    }
    linha[lidos] = '\0';
    if (lidos == 0 && stream->erro != 0) {
        errno = stream->erro;
        return -1;
    }
    return lidos;
}

int DescritorStreamTexto(const StreamTexto *stream) { return stream ? stream->descritor : -1; }

int FecharStreamTexto(StreamTexto *stream) {
    if (!stream) {
        errno = EBADF;
        return -1;
    }
    int resultado = close(stream->descritor);
    int erro = errno;
    free(stream);
    errno = erro;
    return resultado;
}

// One byte of the file, FimTexto at its end, ErroTexto after a read error.
static int ProximoByte(StreamTexto *stream) {
    if (stream->devolvido >= 0) {
        int c = stream->devolvido;
        stream->devolvido = -1;
        return c;
    }
    if (stream->erro != 0) return ErroTexto;
    if (stream->fimArquivo) return FimTexto;
    if (stream->inicio >= stream->fim) {
        ssize_t n;
        do {
            n = read(stream->descritor, stream->buffer, sizeof stream->buffer);
        } while (n < 0 && errno == EINTR);
        if (n < 0) {
            stream->erro = errno ? errno : EIO;
            return ErroTexto;
        }
        if (n == 0) {
            stream->fimArquivo = 1;
            return FimTexto;
        }
        stream->inicio = 0;
        stream->fim = (int)n;
    }
    return stream->buffer[stream->inicio++];
}

// One character in text mode.
static int ProximoCaractere(StreamTexto *stream) {
    int c = ProximoByte(stream);
    if (c == 0x1A) {
        stream->fimArquivo = 1;
        return FimTexto;
    }
    if (c != '\r') return c;
    int seguinte = ProximoByte(stream);
    if (seguinte == '\n') return '\n';
    if (seguinte >= 0) stream->devolvido = seguinte;
    return '\r';
}
