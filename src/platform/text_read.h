// Reading a file in text mode as the runtime does: a carriage return
// followed by a line feed reads as a line feed, and a Ctrl-Z byte ends the
// file. Paths are Windows-form (see paths.h).
#ifndef VORMELIO_PLATFORM_TEXT_READ_H
#define VORMELIO_PLATFORM_TEXT_READ_H

typedef struct StreamTexto StreamTexto;

// Opens a file for reading in text mode, not inherited by child processes.
// A folder is refused (EISDIR). The stream, or NULL with errno.
StreamTexto *AbrirStreamTexto(const char *caminho);

// Reads as the runtime's fgets does: at most tamanho - 1 characters, up to
// and including the next line feed, and a terminating NUL. The number of
// characters read (a read error after some characters still delivers them);
// 0 at the end of the file with nothing read; -1 with errno when a read
// error stops the stream before anything was read (the error stays: every
// later read fails the same way).
int LerLinhaStreamTexto(StreamTexto *stream, char *linha, int tamanho);

// The descriptor number under the stream.
int DescritorStreamTexto(const StreamTexto *stream);

// Closes the stream and releases it: 0, or -1 with errno.
int FecharStreamTexto(StreamTexto *stream);

#endif
