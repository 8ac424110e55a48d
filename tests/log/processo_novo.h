// The log is process-wide state: every test runs the log in a forked child,
// so each one starts from the state the library has when it is loaded.
#ifndef VORMELIO_TEST_PROCESSO_NOVO_H
#define VORMELIO_TEST_PROCESSO_NOVO_H

#include <functional>
#include <string>

struct Execucao {
    int pid = -1;
    bool terminou = false;  // exited normally with status 0
    std::string erro;       // what the child wrote on the standard error stream
};

// Runs corpo in a fresh child process with DIRLOG set to dirlog (unset when
// null) and, when given, TMPDIR set to tmpdir.
Execucao EmProcessoNovo(const std::function<void()> &corpo, const char *dirlog,
                        const char *tmpdir = nullptr);

// The log file of a child: folder "/" program "_" pid ".LOG".
std::string ArquivoLogDe(const std::string &pasta, const std::string &programa, int pid);

// Log bytes made comparable: each CRLF becomes "\n" (a bare LF shows as
// "<LF>"), each line prefix of thread pid becomes "<level>" (another thread
// id: "<?level>"), and each banner date "em dd/mm/yyyy hh:mm:ss" becomes "em D".
std::string Normalizar(const std::string &bytes, int pid);

// The prefix length of a line of the given thread and level.
int TamanhoPrefixo(int thread, int nivel);

#endif
