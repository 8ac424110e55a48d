// One writer at a time on a file: an exclusive lock on an open descriptor's
// file, and the identity that tells whether a path still names that file.
#ifndef VORMELIO_PLATFORM_FILE_LOCK_H
#define VORMELIO_PLATFORM_FILE_LOCK_H

#include <stdint.h>

// Takes the exclusive lock of the descriptor's file without waiting. The
// lock belongs to the open file (not to the process): every other open of
// the file, in this process or another, is refused it until the last
// descriptor of this open is closed, which also ends it after a crash.
// 0, or -1 with errno (EWOULDBLOCK: another open holds it).
int TravarDescritorExclusivo(int descritor);

// A second descriptor of the same open file (same offset, same lock), not
// inherited by child processes: a descriptor, or -1 with errno.
int DuplicarDescritor(int descritor);

// What identifies one file's version: the file system, the file's number on
// it, its size and its modification time.
struct IdentidadeArquivo {
    uint64_t Dispositivo;
    uint64_t Inode;
    int64_t Tamanho;
    int64_t ModificacaoNs;  // nanoseconds since 1970-01-01 00:00 UTC
};

// The identity of an open descriptor's file, or of the file a Windows-form
// path names (its links followed): 0, or -1 with errno.
int IdentidadeDescritor(int descritor, IdentidadeArquivo *identidade);
int IdentidadeCaminho(const char *caminho, IdentidadeArquivo *identidade);
// 1 when both identities are the same file unchanged.
int MesmaIdentidade(const IdentidadeArquivo *a, const IdentidadeArquivo *b);

#endif
