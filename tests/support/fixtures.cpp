#include "support/fixtures.h"

#include <openssl/evp.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>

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
    std::filesystem::permissions(caminho, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, erro);
    std::filesystem::remove_all(caminho, erro);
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
    return lstat(caminho.c_str(), &st) == 0;
}

int ExecutarComando(const std::string &comando, std::string *saida) {
    FILE *p = popen(comando.c_str(), "r");
    if (!p) return -1;
    char buf[4096];
    size_t n;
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
