// Copying and moving files by Windows-form paths as the kernel's file
// services do it (see paths.h for the path form).
#ifndef VORMELIO_PLATFORM_FILE_TRANSFER_H
#define VORMELIO_PLATFORM_FILE_TRANSFER_H

// Copies the bytes, permission bits and modification time of the file
// origem to destino. With falharSeExistir non-zero an existing destino
// makes the copy fail (EEXIST) and is never replaced, not even by a racing
// writer; with 0 it is replaced as PrepararArquivoNovo allows (a regular
// file the caller may write, keeping its permissions and owner; never a
// device, FIFO or folder). The copy has no name until it is complete and
// written through, so a failed copy (a full file system, a read error)
// leaves no destino behind and an old destino as it was. Only a regular
// origem copies. 0, or -1 with errno (EISDIR when origem is a folder).
int CopiarArquivoSistema(const char *origem, const char *destino, int falharSeExistir);

// Moves a file or folder to destino, which must not exist (EEXIST). A file
// moves to another file system by a copy and the removal of origem; when
// origem cannot be removed, the copy is removed again. 0, or -1 with errno.
int MoverArquivoSistema(const char *origem, const char *destino);

#endif
