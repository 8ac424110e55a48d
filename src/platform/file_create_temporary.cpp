// Temporaries of unpredictable names, and the folder hold that lets a later
// call remove what a killed one left. Every call that makes temporaries in a
// folder holds a shared lock on the folder itself for as long as they may
// exist; a call that gets the lock exclusively knows that no call anywhere
// has temporaries there, so every leftover it finds belongs to a call that
// is gone. The lock lives on the folder's inode, so it holds across threads,
// processes and containers that share the folder, and dies with its holder.
#include "platform/file_create.h"

#include <ctype.h>
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include "platform/paths.h"

static int Sortear(const char *raiz, const char *sufixo, char *nome, size_t tamanho,
                   int (*criar)(const char *nome));
static int CriarPasta(const char *nome);
static unsigned long long NumeroImprevisivel(void);
static void RemoverRestos(int pasta, const char *prefixo);
static int EsvaziarERemover(int pasta, const char *nome);
static int NomeDeResto(const char *nome, const char *prefixo);

int CriarTemporarioExclusivo(const char *raiz, const char *sufixo, char *nome, size_t tamanho) {
    return Sortear(raiz, sufixo, nome, tamanho, CriarDescritorExclusivo);
}

int CriarPastaTemporariaExclusiva(const char *raiz, const char *sufixo, char *nome, size_t tamanho) {
    return Sortear(raiz, sufixo, nome, tamanho, CriarPasta) < 0 ? -1 : 0;
}

int RemoverPastaTemporaria(const char *pasta) {
    char sistema[TAM_CAMINHO_SISTEMA];
    if (CaminhoSistema(pasta, sistema, sizeof sistema) != 0) return -1;
    return EsvaziarERemover(AT_FDCWD, sistema);
}

// Names drawn until one is free; what criar returns for it.
static int Sortear(const char *raiz, const char *sufixo, char *nome, size_t tamanho,
                   int (*criar)(const char *nome)) {
    for (int tentativa = 0; tentativa < 100; tentativa++) {
        int n = snprintf(nome, tamanho, "%s%016llx%s", raiz, NumeroImprevisivel(), sufixo);
        if (n < 0 || (size_t)n >= tamanho) {
            if (tamanho > 0) nome[0] = '\0';
            errno = ENAMETOOLONG;
            return -1;
        }
        int d = criar(nome);
        if (d >= 0 || errno != EEXIST) return d;
    }
    errno = EEXIST;
    return -1;
}

static int CriarPasta(const char *nome) {
    char sistema[TAM_CAMINHO_SISTEMA];
    if (CaminhoSistema(nome, sistema, sizeof sistema) != 0) return -1;
    return mkdir(sistema, 0700);
}

// The names in the folder nome (relative to pasta) are removed, the folder
// not followed if it is a link, then the folder itself.
static int EsvaziarERemover(int pasta, const char *nome) {
    if (unlinkat(pasta, nome, AT_REMOVEDIR) == 0 || errno != ENOTEMPTY) return errno == ENOENT ? 0 : -1;
    int d = openat(pasta, nome, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (d < 0) return -1;
    DIR *lista = fdopendir(d);
    if (!lista) {
        close(d);
        return -1;
    }
    while (struct dirent *e = readdir(lista)) {
        if (strcmp(e->d_name, ".") == 0 || strcmp(e->d_name, "..") == 0) continue;
        unlinkat(d, e->d_name, 0);
    }
    closedir(lista);
    return unlinkat(pasta, nome, AT_REMOVEDIR);
}

int ReservarPastaTemporarios(const char *pasta, const char *prefixo) {
    char sistema[TAM_CAMINHO_SISTEMA];
    if (CaminhoSistema(pasta, sistema, sizeof sistema) != 0) return -1;
    if (!sistema[0]) strcpy(sistema, ".");
    int d = open(sistema, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (d < 0) return -1;
    if (flock(d, LOCK_EX | LOCK_NB) == 0) RemoverRestos(d, prefixo);
    // From exclusive to shared, or waiting for another call's clean-up.
    int r;
    do {
        r = flock(d, LOCK_SH);
    } while (r != 0 && errno == EINTR);
    return d;
}

void LiberarPastaTemporarios(int reserva) {
    if (reserva >= 0) close(reserva);
}

// Regular files and folders of the process's own user only: another user's
// leftovers are not this call's to judge, and a link is never followed.
static void RemoverRestos(int pasta, const char *prefixo) {
    int copia = dup(pasta);
    if (copia < 0) return;
    DIR *d = fdopendir(copia);
    if (!d) {
        close(copia);
        return;
    }
    uid_t eu = geteuid();
    while (struct dirent *e = readdir(d)) {
        if (!NomeDeResto(e->d_name, prefixo)) continue;
        struct stat st;
        if (fstatat(pasta, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (st.st_uid != eu) continue;
        if (S_ISREG(st.st_mode))
            unlinkat(pasta, e->d_name, 0);
        else if (S_ISDIR(st.st_mode))
            EsvaziarERemover(pasta, e->d_name);
    }
    closedir(d);
}

// prefixo, the 16 hexadecimal digits of CriarTemporarioExclusivo, then '.'
// and anything: the temporaries ("G_Zuv_<hex>.temp", ".temp2") and what the
// archive library writes beside them ("G_Zuv_<hex>.temp.XXXXXX").
static int NomeDeResto(const char *nome, const char *prefixo) {
    size_t n = strlen(prefixo);
    if (strncmp(nome, prefixo, n) != 0) return 0;
    const char *p = nome + n;
    for (int i = 0; i < 16; i++, p++)
        if (!isxdigit((unsigned char)*p)) return 0;
    return *p == '.';
}

static unsigned long long NumeroImprevisivel(void) {
    unsigned long long numero = 0;
    if (getrandom(&numero, sizeof numero, GRND_NONBLOCK) == (ssize_t)sizeof numero) return numero;
    // Without the kernel's generator: time, address and process mixed.
    struct timespec t;
    clock_gettime(CLOCK_REALTIME, &t);
    numero = ((unsigned long long)t.tv_nsec << 20) ^ (unsigned long long)t.tv_sec ^
             ((unsigned long long)getpid() << 40) ^ (unsigned long long)(size_t)&t;
    numero ^= numero >> 33;
    numero *= 0xff51afd7ed558ccdULL;
    numero ^= numero >> 33;
    return numero;
}
