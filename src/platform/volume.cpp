// Volume serial numbers from the kernel's file system identity.
#include "platform/volume.h"

#include "platform/paths.h"

#include <errno.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/statfs.h>

static int SerieDoSistema(const char *sistema, uint32_t *serie);

int NumeroSerieVolume(const char *caminho, uint32_t *serie) {
    char sistema[TAM_CAMINHO_SISTEMA];
    if (!caminho || !serie) {
        errno = EINVAL;
        return -1;
    }
    if (CaminhoSistema(caminho, sistema, sizeof sistema) != 0) return -1;
    return SerieDoSistema(sistema, serie);
}

int NumeroSerieVolumeExecutavel(uint32_t *serie) {
    if (!serie) {
        errno = EINVAL;
        return -1;
    }
    // The kernel's link of the process leads to the program's file even
    // when no folder names it any more.
    return SerieDoSistema("/proc/self/exe", serie);
}

// The serial of the file system that holds a system path.
static int SerieDoSistema(const char *sistema, uint32_t *serie) {
    struct statfs fs;
    if (statfs(sistema, &fs) != 0) return -1;
    uint32_t palavras[2];
    static_assert(sizeof fs.f_fsid == sizeof palavras, "two words of identity");
    memcpy(palavras, &fs.f_fsid, sizeof palavras);
    uint32_t valor = palavras[0] ^ palavras[1];
    if (palavras[0] == 0 && palavras[1] == 0) {
        struct stat st;
        if (stat(sistema, &st) != 0) return -1;
        uint64_t dispositivo = (uint64_t)st.st_dev;
        valor = (uint32_t)dispositivo ^ (uint32_t)(dispositivo >> 32);
    }
    *serie = valor;
    return 0;
}
