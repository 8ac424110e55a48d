// Replacing a file by another one in a single step, written through to disk.
#ifndef VORMELIO_PLATFORM_FILE_REPLACE_H
#define VORMELIO_PLATFORM_FILE_REPLACE_H

// 1 when the two folders (Windows-form paths) lie on the same file system,
// so that a file moves between them by renaming; 0 when not or unknown.
int MesmoVolume(const char *pasta1, const char *pasta2);

// Flushes origem to disk, renames it over destino (which it replaces in one
// step; both must lie on one file system) and flushes destino's folder.
// 0 on success; -1 with errno set.
int SubstituirArquivoGravado(const char *origem, const char *destino);

// Flushes an open descriptor's data to disk; 0 or -1 with errno.
int GravarNoDisco(int descritor);

// The permission bits of an existing file, or -1 with errno.
int PermissoesArquivo(const char *caminho);
// Gives an open descriptor's file the permission bits; 0 or -1 with errno.
int AplicarPermissoes(int descritor, int permissoes);

#endif
