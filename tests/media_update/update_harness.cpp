/*
 * Gives the update tests the conditions they need: a child process that may hit a file-size limit,
 * a second mount of a folder, and a private copy of the shared library. The child sends its result
 * and message back through a pipe, while the mount and the loaded copy are undone in destructors,
 * so a test must keep those objects alive while it uses them. Their constructors report failure in
 * motivo instead of throwing, and callers look at montado or Atualizar first. The remaining
 * functions find the library's folder and count open descriptors for leak checks.
 */
#include "update_harness.h"

#include "media/version.h"
#include "platform/version_resource.h"

#include <dirent.h>
#include <dlfcn.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "support/fixtures.h"

ResultadoFilho ExecutarNoFilho(long long limite, const std::function<int(char *, int)> &chamada) {
    ResultadoFilho r;
    int canal[2];
    if (pipe(canal) != 0) return r;
    // Output still buffered would be copied into the child and could be printed twice.
    fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        close(canal[0]);
        // The signal's default action kills the process; ignored, the write fails with EFBIG and
        // the update can report it.
        signal(SIGXFSZ, SIG_IGN);
        if (limite > 0) {
            struct rlimit lim = {(rlim_t)limite, (rlim_t)limite};
            setrlimit(RLIMIT_FSIZE, &lim);
        }
        char msg[1000] = "";
        int resultado = chamada(msg, sizeof msg);
        int32_t cabeca[2] = {resultado, (int32_t)strlen(msg)};
        ssize_t ok = write(canal[1], cabeca, sizeof cabeca);
        ok = write(canal[1], msg, strlen(msg));
        (void)ok;
        // Skips the exit handlers and static destructors the child inherited from the test
        // program.
        _exit(0);
    }
    // With this end left open, the parent would never see end of file after a child that died
    // early.
    close(canal[1]);
    r.pid = pid;
    int32_t cabeca[2] = {-100, 0};
    if (read(canal[0], cabeca, sizeof cabeca) == (ssize_t)sizeof cabeca) {
        r.resultado = cabeca[0];
        std::string texto((size_t)cabeca[1], '\0');
        size_t lidos = 0;
        while (lidos < texto.size()) {
            ssize_t n = read(canal[0], &texto[lidos], texto.size() - lidos);
            if (n <= 0) break;
            lidos += (size_t)n;
        }
        r.msg = texto.substr(0, lidos);
    }
    close(canal[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return r;
}

MontagemLigada::MontagemLigada(const std::string &origem) {
    char modelo[] = "/tmp/vormelio-bind-XXXXXX";
    if (!mkdtemp(modelo)) {
        motivo = "mkdtemp failed";
        return;
    }
    // Set before the mount, so the destructor removes the folder even if mounting fails.
    pasta = modelo;
    if (mount(origem.c_str(), pasta.c_str(), nullptr, MS_BIND, nullptr) != 0) {
        motivo = std::string("cannot bind-mount a folder here: ") + strerror(errno);
        return;
    }
    montado = true;
}

bool MontagemLigada::SomenteLeitura() {
    // Only this mount turns read-only; the original folder stays writable.
    return mount(nullptr, pasta.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
}

MontagemLigada::~MontagemLigada() {
    if (montado) umount2(pasta.c_str(), MNT_DETACH);
    if (!pasta.empty()) rmdir(pasta.c_str());
}

std::string CopiarBiblioteca(const std::string &pasta) {
    std::string origem = std::string(VORMELIO_TEST_BINARY_DIR) + "/libVormelio.so";
    std::error_code erro;
    std::string real = std::filesystem::canonical(origem, erro).string();
    if (erro) return "the shared library is not built: " + origem;
    std::filesystem::copy_file(real, pasta + "/libVormelio.so",
                               std::filesystem::copy_options::overwrite_existing, erro);
    if (erro) return "cannot copy the shared library: " + erro.message();
    return "";
}

BibliotecaCopiada::BibliotecaCopiada(const std::string &pasta) {
    std::string destino = pasta + "/libVormelio.so";
    handle = dlopen(destino.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        motivo = std::string("dlopen: ") + dlerror();
        return;
    }
    // Mangled name of the C++ function, tied to its parameter types: a changed signature makes
    // this lookup fail.
    Atualizar = (decltype(Atualizar))dlsym(handle, "_Z19AtualizarMidiaZuvExPcS_S_S_S_S_S_S_S_S_S_S_S_S_S_i");
    if (!Atualizar) motivo = "AtualizarMidiaZuvEx not exported";
}

BibliotecaCopiada::~BibliotecaCopiada() {
    if (handle) dlclose(handle);
}

std::string PastaDaBiblioteca() {
    char caminho[4096];
    void *modulo = AbrirModulo(NomeModuloVormelio, 1);
    int r = NomeArquivoModulo(modulo, caminho, sizeof caminho);
    LiberarModulo(modulo);
    if (r != 0) return "";
    std::string s = caminho;
    return s.substr(0, s.find_last_of('/'));
}

int DescritoresAbertos() {
    int n = 0;
    DIR *d = opendir("/proc/self/fd");
    if (!d) return -1;
    while (struct dirent *e = readdir(d)) {
        if (e->d_name[0] == '.') continue;
        // The diagnostic log keeps its file open once a line reached it.
        char alvo[4096];
        ssize_t k = readlinkat(dirfd(d), e->d_name, alvo, sizeof alvo - 1);
        // readlinkat writes no terminator; a failed read gives an empty target, and the descriptor
        // is still counted.
        alvo[k > 0 ? k : 0] = '\0';
        size_t t = strlen(alvo);
        if (t > 4 && strcmp(alvo + t - 4, ".LOG") == 0) continue;
        n++;
    }
    closedir(d);
    return n - 1;  // the listing's own descriptor
}
