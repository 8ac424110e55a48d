/*
 * Gives the tests a log of their own to read back, and a small tmpfs to mount. A global
 * environment points DIRLOG at a temporary folder and turns logging on before the first test runs.
 * LogInteiro then reads the file named after the process id, and TrechoLog keeps its size at one
 * moment to return only what was appended later.
 */
#include "host_test_support.h"

#include <gtest/gtest.h>

#include "Vormelio.h"
#include "support/fixtures.h"

#include <stdlib.h>
#include <string.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

namespace {

// The log goes to a folder of this program from its first line on.
class AmbienteLog : public ::testing::Environment {
public:
    void SetUp() override {
        pasta = new PastaTemporaria();
        setenv("DIRLOG", pasta->caminho.c_str(), 1);
        char nome[] = "host_teste";
        LigarLog(nome, 3);
        arquivo = pasta->caminho + "/host_teste_" + std::to_string(getpid()) + ".LOG";
    }
    void TearDown() override {
        delete pasta;
        pasta = nullptr;
    }
    PastaTemporaria *pasta = nullptr;
    std::string arquivo;
};

// Registered during static initialisation, ahead of the test run; the framework owns and deletes
// the object.
AmbienteLog *ambiente =
    static_cast<AmbienteLog *>(::testing::AddGlobalTestEnvironment(new AmbienteLog));

}  // namespace

std::string LogInteiro() { return LerArquivoInteiro(ambiente->arquivo); }

TrechoLog::TrechoLog() : inicio(LogInteiro().size()) {}

std::string TrechoLog::Novo() const {
    std::string todo = LogInteiro();
    return todo.size() > inicio ? todo.substr(inicio) : std::string();
}

std::string TextoSistema(int erro) { return std::string(strerror(erro)) + "\r\n"; }

PastaMontada::PastaMontada(const std::string &base, int tamanhoKb) {
    caminho = base + "/montada";
    mkdir(caminho.c_str(), 0777);
    std::string opcoes = "size=" + std::to_string(tamanhoKb) + "k";
    ok = mount("tmpfs", caminho.c_str(), "tmpfs", 0, opcoes.c_str()) == 0;
}

PastaMontada::~PastaMontada() {
    // MNT_DETACH unmounts even while something still uses the folder, so rmdir can remove the
    // mount point.
    if (ok) umount2(caminho.c_str(), MNT_DETACH);
    rmdir(caminho.c_str());
}
