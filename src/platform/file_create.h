// Creating a file that must not exist yet.
#ifndef VORMELIO_PLATFORM_FILE_CREATE_H
#define VORMELIO_PLATFORM_FILE_CREATE_H

// Creates the file (Windows-form path) for writing in binary mode, not
// inherited by child processes, readable and writable, failing when any
// file or folder of that name exists: a descriptor, or -1 with errno.
int CriarDescritorExclusivo(const char *caminho);

#endif
