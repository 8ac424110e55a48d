// Folder access for the effective user.
#include "platform/folder_access.h"

#include "platform/paths.h"

#include <fcntl.h>
#include <unistd.h>

// Converts the path and lets the kernel judge by the effective ids; a failed conversion also
// answers 0.
int PastaGravavel(const char *pasta) {
    char sistema[TAM_CAMINHO_SISTEMA];
    if (CaminhoSistema(pasta, sistema, sizeof sistema) != 0) return 0;
    return faccessat(AT_FDCWD, sistema, W_OK | X_OK, AT_EACCESS) == 0;
}
