// Replacing a file by another one in a single step, written through to disk.
#ifndef VORMELIO_PLATFORM_FILE_REPLACE_H
#define VORMELIO_PLATFORM_FILE_REPLACE_H

// 1 when the two folders (Windows-form paths) lie on the same file system,
// so that a file moves between them by renaming; 0 when not or unknown.
int MesmoVolume(const char *pasta1, const char *pasta2);

// The file a path names after its symbolic links, Windows-form paths in and
// out: 0, or -1 with errno. A path that is no link is written back as it is.
int ArquivoFinal(const char *caminho, char *saida, int tamanho);

// Flushes origem to disk, renames it over destino (which it replaces in one
// step; both must lie on one file system) and flushes destino's folder.
// 0 on success; -1 with errno set.
int SubstituirArquivoGravado(const char *origem, const char *destino);

// Gives an open descriptor's file the permission bits, and where the process
// may, the owner and group of the file modelo; 0, or -1 with errno when the
// permissions cannot be set.
int CopiarDonoPermissoes(int descritor, const char *modelo);

#endif
