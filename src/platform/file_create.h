// The ways the library makes or opens a file for writing (Windows-form
// paths, see paths.h). Nothing else in the library opens a file for writing:
// a name that another user could have planted (a symbolic or hard link, a
// FIFO, a device) is never written through, and nothing blocks on it.
#ifndef VORMELIO_PLATFORM_FILE_CREATE_H
#define VORMELIO_PLATFORM_FILE_CREATE_H

#include <stddef.h>

struct stat;

// Creates the file for writing in binary mode, not inherited by child
// processes, with the permissions the runtime gives a new file (read and
// write, less the process's file-creation mask), failing with EEXIST when
// any file, folder or link of that name exists: a descriptor, or -1 with errno.
int CriarDescritorExclusivo(const char *caminho);

// Opens an existing file for writing, without truncating it, only when the
// name itself is a regular file with one link: a symbolic link gives ELOOP,
// a folder EISDIR, a FIFO, device or socket EACCES (never waiting for a
// reader), a file with several names EMLINK, a file another user planted
// (PlantadoPorOutro) EACCES. A descriptor, or -1 with errno.
int AbrirDescritorExistenteEscrita(const char *caminho);

// A file made empty for writing: created as CriarDescritorExclusivo does,
// or, when one exists, opened as AbrirDescritorExistenteEscrita allows and
// only then truncated. A descriptor, or -1 with errno.
int CriarOuEsvaziarDescritor(const char *caminho);

// 1 when the entry of status st at the system path caminho lies in a folder
// where anyone may create names but only their owners may remove them (as
// /tmp), and belongs to neither the process's user nor the folder's owner:
// another user planted it there, and it is not written, truncated, replaced
// or followed. The system applies the same rule to its own links and files
// in such folders where configured to.
int PlantadoPorOutro(const char *caminho, const struct stat *st);

// The process's file-creation mask, read without changing it (a change,
// however brief, would apply to files that other threads create meanwhile).
unsigned MascaraCriacaoArquivos(void);

// Gives an open file the permissions of a file the runtime creates: read
// and write less the file-creation mask. 0, or -1 with errno.
int DarPermissoesArquivoNovo(int descritor);

// ---- Temporaries ------------------------------------------------------------

// Creates, exclusively and never through a link, an empty file named raiz
// followed by 16 unpredictable hexadecimal digits and sufixo (raiz holds the
// folder and the name's fixed start, as "c:\saida\G_Zuv_"); a name that
// exists is never used, another one is drawn. The name goes into nome. A
// descriptor, or -1 with errno (ENAMETOOLONG when the name does not fit).
int CriarTemporarioExclusivo(const char *raiz, const char *sufixo, char *nome, size_t tamanho);

// As CriarTemporarioExclusivo, a new empty folder (mode 0700) instead of a
// file: 0, or -1 with errno.
int CriarPastaTemporariaExclusiva(const char *raiz, const char *sufixo, char *nome, size_t tamanho);

// Removes a folder made by CriarPastaTemporariaExclusiva with the names in
// it (links themselves, never what they point to): 0, or -1 with errno.
int RemoverPastaTemporaria(const char *pasta);

// Holds the folder (Windows-form path) where a call makes temporaries whose
// names begin with prefixo (as "G_Zuv_"), for as long as the call may leave
// them there. When no other call, of this process or another, holds the
// folder, the leftovers of calls that are gone are removed first: regular
// files and temporary folders of the process's user whose names are
// prefixo, the 16 hexadecimal digits of CriarTemporarioExclusivo, '.' and
// anything. The
// hold, to be given to LiberarPastaTemporarios; -1 when the folder cannot be
// opened (a temporary cannot be made there either, and its creation reports).
int ReservarPastaTemporarios(const char *pasta, const char *prefixo);
void LiberarPastaTemporarios(int reserva);

#endif
