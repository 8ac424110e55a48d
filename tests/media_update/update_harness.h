// Failure injection for the update tests: a child process under a file-size
// limit, a small file system of its own, and the shared library loaded from
// a folder of the test's choice.
#ifndef VORMELIO_TEST_UPDATE_HARNESS_H
#define VORMELIO_TEST_UPDATE_HARNESS_H

#include <Vormelio.h>
#include "support/fixtures.h"
#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

// What a call made in a child process returned.
struct ResultadoFilho {
    int resultado = -100;   // the call's result; -100 when the child died
    std::string msg;        // its message
    pid_t pid = 0;          // the child's process id
};

// Runs chamada(msg, tamMsg) in a forked child whose files may not grow
// beyond limite bytes (0: no limit); writes beyond it fail with EFBIG.
ResultadoFilho ExecutarNoFilho(long long limite, const std::function<int(char *, int)> &chamada);

// A folder mounted a second time on a fresh folder (same file system,
// another mount), unmounted at the end.
struct MontagemLigada {
    std::string pasta;
    bool montado = false;
    std::string motivo;
    explicit MontagemLigada(const std::string &origem);
    ~MontagemLigada();
    bool SomenteLeitura();              // remounts it read-only

};

// Copies the shared library into pasta: "", or why it could not.
std::string CopiarBiblioteca(const std::string &pasta);

// The shared library loaded from the copy in pasta, so that its own folder
// is that one.
struct BibliotecaCopiada {
    void *handle = nullptr;
    std::string motivo;
    decltype(&AtualizarMidiaZuvEx) Atualizar = nullptr;
    explicit BibliotecaCopiada(const std::string &pasta);
    ~BibliotecaCopiada();
};

// The folder of the library's own file as the update finds it.
std::string PastaDaBiblioteca();

// Descriptors open in this process, the diagnostic log's file aside.
int DescritoresAbertos();

#endif
