// The serial number of the volume that holds a file.
#ifndef VORMELIO_PLATFORM_VOLUME_H
#define VORMELIO_PLATFORM_VOLUME_H

#include <stdint.h>

// The file system's identity folded to 32 bits: the two words of the
// identity the kernel reports for the file system (statfs f_fsid) combined
// by exclusive or; the device number folded the same way when the kernel
// reports none. The same for every file of one file system; for ext2/3/4
// and btrfs the kernel derives the identity from the file system's UUID, so
// it stays across mounts and restarts. caminho is Windows-form.
// 0 with *serie, or -1 with errno.
int NumeroSerieVolume(const char *caminho, uint32_t *serie);

// The same for the file of the running program, taken from the process
// itself, so that it holds also after that file was removed or replaced.
int NumeroSerieVolumeExecutavel(uint32_t *serie);

#endif
