// Giving a file its final name in a single step: a new file that takes its
// name only when it is complete, a rename that never replaces, and the
// replacement of an existing file, written through to disk.
#ifndef VORMELIO_PLATFORM_FILE_REPLACE_H
#define VORMELIO_PLATFORM_FILE_REPLACE_H

#include <stddef.h>

#include "platform/paths.h"

// A file being written that has no name yet (or, where the file system
// cannot make a nameless file, a temporary name of its own in the same
// folder), to take the name destino when complete.
typedef struct ArquivoNovo {
    int descritor;                         // open for writing, -1 once released
    int anonimo;                           // 1: no name until it is given one
    char destino[TAM_CAMINHO_SISTEMA];     // system path of the final name
    char temporario[TAM_CAMINHO_SISTEMA];  // system path of the temporary name
} ArquivoNovo;

enum {
    NovoSubstituir = 1,     // an existing destino may be replaced
    NovoGravarNoDisco = 2,  // the data reaches the disk before the name does
    NovoSeguirLink = 4      // destino is the caller's own name: a link there is
                            // taken where it points (else it is refused, ELOOP)
};

// Makes the file for destino (Windows-form path), in destino's folder. With
// NovoSubstituir, a destino that exists must be one the caller could open
// for writing: a regular file (a folder gives EISDIR, a FIFO, device or
// socket EACCES, a read-only file EACCES, a file another user planted in a
// folder open to all, PlantadoPorOutro, EACCES). A symbolic link at destino gives
// ELOOP; with NovoSeguirLink it is taken where it points, unless another
// user planted it (ELOOP), or it points nowhere (ENOENT).
// Without it, an existing destino gives EEXIST. 0, or -1 with errno; the
// file is then released.
int PrepararArquivoNovo(ArquivoNovo *a, const char *destino, int opcoes);

// Gives the complete file its name: without NovoSubstituir only while no
// file of that name exists (EEXIST), with it over an existing destino, which
// is checked again and whose permissions, and where the process may, owner
// and group the new file takes. The descriptor stays open. 0, or -1 with errno.
int ConcluirArquivoNovo(ArquivoNovo *a, int opcoes);

// Gives a complete file that has a temporary name of its own (Windows-form
// paths) the name destino, as ConcluirArquivoNovo does, with the checks of
// PrepararArquivoNovo. The temporary name is gone on success. 0, or -1 with errno.
int NomearArquivoPronto(const char *temporario, const char *destino, int opcoes);

// Whether destino (Windows-form path) may take a new file with these
// options, by the checks of PrepararArquivoNovo, without touching it: 0, or
// -1 with errno. Lets a caller that names several files check them all first.
int DestinoPermitido(const char *destino, int opcoes);

struct stat;
// 0 when the regular file at the system path sistema, of that status, is one
// the caller could open for writing and not read-only; -1 with errno.
int ArquivoGravavel(const char *sistema, const struct stat *estado);

// Closes the descriptor, when still open, and removes a temporary name not
// given away. Safe to call more than once.
void DescartarArquivoNovo(ArquivoNovo *a);

// Renames origem to destino (Windows-form paths) only when no file of that
// name exists (EEXIST otherwise), also on a file system without an atomic
// no-replace rename. 0, or -1 with errno.
int RenomearSemSubstituir(const char *origem, const char *destino);

// 1 when the two folders (Windows-form paths) lie on the same file system,
// so that a file moves between them by renaming; 0 when not or unknown.
int MesmoVolume(const char *pasta1, const char *pasta2);

// The file a path names after its symbolic links, Windows-form paths in and
// out: 0, or -1 with errno (ELOOP for a link another user planted,
// PlantadoPorOutro). A path that is no link is written back as it is.
int ArquivoFinal(const char *caminho, char *saida, int tamanho);

// Flushes origem to disk, renames it over destino (which it replaces in one
// step; both must lie on one file system) and flushes destino's folder.
// 0 on success; -1 with errno set.
int SubstituirArquivoGravado(const char *origem, const char *destino);

// Flushes the file at the system path sistema to disk: 0, or -1 with errno.
int GravarArquivoNoDisco(const char *sistema);
// Flushes the folder that holds the system path sistema, so that a name
// made or changed there survives a crash; a folder that cannot be opened
// or flushed is passed over.
void GravarPastaNoDisco(const char *sistema);

// Gives an open descriptor's file the permission bits, and where the process
// may, the owner and group of the file modelo; 0, or -1 with errno when the
// permissions cannot be set.
int CopiarDonoPermissoes(int descritor, const char *modelo);

#endif
