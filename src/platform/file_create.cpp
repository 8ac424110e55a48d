// Exclusive creation: the system refuses a name that exists, so no check
// before it can race into overwriting a file.
#include "platform/file_create.h"

#include <errno.h>
#include <fcntl.h>

#include "platform/paths.h"

int CriarDescritorExclusivo(const char *caminho) {
    char sistema[TAM_CAMINHO_SISTEMA];
    if (CaminhoSistema(caminho, sistema, sizeof sistema) != 0) {
        errno = ENAMETOOLONG;
        return -1;
    }
    int d;
    do {
        d = open(sistema, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    } while (d < 0 && errno == EINTR);
    return d;
}
