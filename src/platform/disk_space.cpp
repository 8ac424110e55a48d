// Free room through the file system's statistics: the blocks available to
// unprivileged callers times the fragment size.
#include "platform/disk_space.h"

#include <errno.h>
#include <sys/statvfs.h>

#include "platform/paths.h"

int EspacoLivreDisco(const char *pasta, int64_t *livres) {
    char sistema[TAM_CAMINHO_SISTEMA];
    if (!livres) {
        errno = EINVAL;
        return -1;
    }
    if (CaminhoSistema(pasta, sistema, sizeof sistema) != 0) return -1;
    if (!sistema[0]) {
        sistema[0] = '/';
        sistema[1] = '\0';
    }
    struct statvfs v;
    if (statvfs(sistema, &v) != 0) return -1;
    unsigned long long bytes = (unsigned long long)v.f_bavail * v.f_frsize;
    *livres = bytes > (unsigned long long)INT64_MAX ? INT64_MAX : (int64_t)bytes;
    return 0;
}
