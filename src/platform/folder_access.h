// Whether the caller may make files in a folder.
#ifndef VORMELIO_PLATFORM_FOLDER_ACCESS_H
#define VORMELIO_PLATFORM_FOLDER_ACCESS_H

// 1 when the process, with its effective user and groups, may create and
// remove files in the folder (Windows-form path): it exists, is writable and
// searchable, and is not on a read-only mount; 0 otherwise.
int PastaGravavel(const char *pasta);

#endif
