// Helpers of the host helper tests: the log of the test program, read back
// line by line, and the texts the system gives for error numbers.
#ifndef VORMELIO_TEST_HOST_SUPPORT_H
#define VORMELIO_TEST_HOST_SUPPORT_H

#include <string>

// The whole log file of this test program (level 3, in a folder of its own).
std::string LogInteiro();

// Marks the log's current end; Novo() gives what was written after it.
struct TrechoLog {
    size_t inicio;
    TrechoLog();
    std::string Novo() const;
};

// The system's text for an error number as the failed kernel calls report
// it: the text and the system's line break.
std::string TextoSistema(int erro);

// A folder for tests on a file system of its own: a tmpfs of tamanhoKb
// mounted under base, unmounted and removed on destruction; ok is false
// when mounting is not possible here.
struct PastaMontada {
    std::string caminho;
    bool ok = false;
    PastaMontada(const std::string &base, int tamanhoKb);
    ~PastaMontada();
};

#endif
