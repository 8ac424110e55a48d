// Free room on the volume that holds a folder.
#ifndef VORMELIO_PLATFORM_DISK_SPACE_H
#define VORMELIO_PLATFORM_DISK_SPACE_H

#include <stdint.h>

// The bytes the caller may still write on the volume of pasta (Windows
// form): 0 with *livres, or -1 with errno.
int EspacoLivreDisco(const char *pasta, int64_t *livres);

#endif
