// Creation and opening for writing. A new file is made with O_EXCL, which
// the system refuses for any name that exists, a symbolic link (dangling or
// not) included, so no check before it can race. An existing file is opened
// without following a link and without waiting on a FIFO, then checked on
// the open descriptor, so the file checked is the file written.
#include "platform/file_create.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/descriptor_files.h"
#include "platform/paths.h"

static int Abrir(const char *sistema, int flags);

int CriarDescritorExclusivo(const char *caminho) {
    char sistema[TAM_CAMINHO_SISTEMA];
    if (CaminhoSistema(caminho, sistema, sizeof sistema) != 0) return -1;
    return Abrir(sistema, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW);
}

int AbrirDescritorExistenteEscrita(const char *caminho) { return AbrirDescritorConferido(caminho, 1); }

int CriarOuEsvaziarDescritor(const char *caminho) {
    // A name removed or created between the two tries is tried again.
    for (int tentativa = 0; tentativa < 8; tentativa++) {
        int d = CriarDescritorExclusivo(caminho);
        if (d >= 0 || errno != EEXIST) return d;
        d = AbrirDescritorExistenteEscrita(caminho);
        if (d < 0 && errno == ENOENT) continue;
        if (d < 0) return -1;
        if (ftruncate(d, 0) != 0) {
            int erro = errno;
            close(d);
            errno = erro;
            return -1;
        }
        return d;
    }
    errno = EEXIST;
    return -1;
}

int PlantadoPorOutro(const char *caminho, const struct stat *st) {
    if (st->st_uid == geteuid()) return 0;
    char pasta[TAM_CAMINHO_SISTEMA];
    const char *barra = UltimoSeparador(caminho, "/");
    int n = !barra ? snprintf(pasta, sizeof pasta, ".")
            : barra == caminho ? snprintf(pasta, sizeof pasta, "/")
                                : snprintf(pasta, sizeof pasta, "%.*s", (int)(barra - caminho), caminho);
    struct stat sp;
    if (n < 0 || (size_t)n >= sizeof pasta || stat(pasta, &sp) != 0) return 1;
    if (!(sp.st_mode & S_ISVTX) || !(sp.st_mode & S_IWOTH)) return 0;
    return st->st_uid != sp.st_uid;
}

unsigned MascaraCriacaoArquivos(void) {
    unsigned mascara = 077;
    FILE *f = fopen("/proc/self/status", "re");
    if (!f) return mascara;
    char linha[256];
    while (fgets(linha, sizeof linha, f)) {
        unsigned valor;
        if (sscanf(linha, "Umask: %o", &valor) == 1) {
            mascara = valor & 0777;
            break;
        }
    }
    fclose(f);
    return mascara;
}

int DarPermissoesArquivoNovo(int descritor) {
    return fchmod(descritor, 0666 & ~MascaraCriacaoArquivos());
}

static int Abrir(const char *sistema, int flags) {
    int d;
    do {
        d = open(sistema, flags | O_CLOEXEC, 0666);
    } while (d < 0 && errno == EINTR);
    return d;
}
