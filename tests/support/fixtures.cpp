/*
 * Supplies tests with scratch folders, small tmpfs mounts, file contents, repeatable bytes and
 * command output. The two folder types acquire in the constructor and release in the destructor:
 * PastaTemporaria throws when it gets no folder, while SistemaPequeno leaves montado false with
 * the cause in motivo. A file or folder that cannot be opened reads as empty.
 */
#include "support/fixtures.h"

#include <openssl/evp.h>
#include <stdio.h>
#include <stdlib.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

PastaTemporaria::PastaTemporaria() {
    const char *base = getenv("TMPDIR");
    std::string modelo = std::string(base && *base ? base : "/tmp") + "/vormelio-test-XXXXXX";
    std::vector<char> nome(modelo.begin(), modelo.end());
    nome.push_back('\0');
    if (!mkdtemp(nome.data())) throw std::runtime_error("mkdtemp failed");
    caminho = nome.data();
}

PastaTemporaria::~PastaTemporaria() {
    std::error_code erro;
    // Emptying a folder needs its owner's write and search rights, so they are added back first.
    // Errors go to erro because a throw from a destructor would end the program.
    std::filesystem::permissions(caminho, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, erro);
    std::filesystem::remove_all(caminho, erro);
}

SistemaPequeno::SistemaPequeno(long long tamanho, bool cheio) {
    char modelo[] = "/tmp/vormelio-tmpfs-XXXXXX";
    if (!mkdtemp(modelo)) {
        motivo = "mkdtemp failed";
        return;
    }
    // pasta is set once the folder exists and montado once the mount succeeds, so the destructor
    // undoes just what was done.
    pasta = modelo;
    std::string opcoes = "size=" + std::to_string(tamanho) + ",mode=0777";
    if (mount("tmpfs", pasta.c_str(), "tmpfs", 0, opcoes.c_str()) != 0) {
        motivo = std::string("cannot mount a tmpfs here: ") + strerror(errno);
        return;
    }
    montado = true;
    if (cheio) {
        int d = open((pasta + "/.cheio").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        static const char bloco[4096] = {};
        while (d >= 0 && write(d, bloco, sizeof bloco) > 0) {
        }
        if (d >= 0) close(d);
    }
}

bool SistemaPequeno::SomenteLeitura() {
    return mount("tmpfs", pasta.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr) == 0;
}

SistemaPequeno::~SistemaPequeno() {
    // MNT_DETACH unhooks the mount even while files in it are open, which lets rmdir remove the
    // bare folder.
    if (montado) umount2(pasta.c_str(), MNT_DETACH);
    if (!pasta.empty()) rmdir(pasta.c_str());
}

std::string TemporarioNeutro(const std::string &texto) {
    static const std::string Prefixo = "G_Zuv_";
    std::string saida;
    size_t i = 0;
    while (i < texto.size()) {
        size_t p = texto.find(Prefixo, i);
        if (p == std::string::npos) break;
        // Counts up to 16 hexadecimal digits behind the prefix. "G_Zuv_0123456789abcdef.x" becomes
        // "G_Zuv_<hex>.x", while "G_Zuv_12" has too few and stays as it is.
        size_t q = p + Prefixo.size(), n = 0;
        while (q + n < texto.size() && n < 16 && isxdigit((unsigned char)texto[q + n])) n++;
        saida += texto.substr(i, q - i);
        if (n == 16) {
            saida += "<hex>";
            i = q + 16;
        } else {
            i = q;
        }
    }
    return saida + texto.substr(i);
}

std::vector<std::string> TemporariosDeixados(const std::string &pasta, bool esperar) {
    std::vector<std::string> nomes;
    int d = open(pasta.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (d < 0) return nomes;
    // The exclusive lock is granted once no other open handle holds a lock on the folder; it lasts
    // through the listing, until close.
    if (esperar) flock(d, LOCK_EX);
    std::error_code erro;
    for (const auto &e : std::filesystem::directory_iterator(pasta, erro)) {
        std::string nome = e.path().filename().string();
        if (nome.rfind("G_Zuv_", 0) == 0) nomes.push_back(nome);
    }
    close(d);
    std::sort(nomes.begin(), nomes.end());
    return nomes;
}

std::string BytesTeste(size_t n, unsigned semente, bool texto) {
    std::string s(n, '\0');
    unsigned x = semente;
    for (size_t i = 0; i < n; i++) {
        x = x * 1103515245u + 12345u;
        // The text alphabet has 17 characters, so the remainder leaves out its closing zero. Bits
        // 16 and up are used because the low bits of such a generator repeat quickly.
        s[i] = texto ? "abc <nota> 0123\r\n"[(x >> 16) % 17] : (char)(x >> 16);
    }
    return s;
}

std::string LerArquivoInteiro(const std::string &caminho) {
    std::ifstream f(caminho, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

void EscreverArquivoInteiro(const std::string &caminho, const std::string &bytes) {
    std::ofstream f(caminho, std::ios::binary | std::ios::trunc);
    f.write(bytes.data(), (std::streamsize)bytes.size());
}

bool ArquivoExiste(const std::string &caminho) {
    struct stat st;
    // lstat does not follow links, so a dangling symbolic link counts as existing.
    return lstat(caminho.c_str(), &st) == 0;
}

int ExecutarComando(const std::string &comando, std::string *saida) {
    FILE *p = popen(comando.c_str(), "r");
    if (!p) return -1;
    char buf[4096];
    size_t n;
    // The output is drained even without saida, so that the command does not block on a full pipe.
    while ((n = fread(buf, 1, sizeof buf, p)) > 0)
        if (saida) saida->append(buf, n);
    int status = pclose(p);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string Md5Hex(const std::string &bytes) {
    unsigned char d[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    EVP_Digest(bytes.data(), bytes.size(), d, &n, EVP_md5(), nullptr);
    static const char *hex = "0123456789abcdef";
    std::string t;
    for (unsigned i = 0; i < n; i++) {
        t += hex[d[i] >> 4];
        t += hex[d[i] & 15];
    }
    return t;
}
