/*
 * Runs a callable in a forked child whose standard error goes to a temporary file, and turns log
 * bytes into text that tests can compare. The pid kept from the run ties the two halves together:
 * callers pass it on to name the child's log file and to tell its own thread id from others.
 */
#include "processo_novo.h"

#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>

Execucao EmProcessoNovo(const std::function<void()> &corpo, const char *dirlog, const char *tmpdir) {
    Execucao e;
    // Empties the stdio buffers first, or the child would inherit pending output and could write
    // it a second time.
    fflush(nullptr);
    FILE *erro = tmpfile();
    if (!erro) return e;
    pid_t pid = fork();
    if (pid == 0) {
        dup2(fileno(erro), 2);
        if (dirlog)
            setenv("DIRLOG", dirlog, 1);
        else
            unsetenv("DIRLOG");
        if (tmpdir) setenv("TMPDIR", tmpdir, 1);
        corpo();
        // Leaves without running the exit handlers and static destructors inherited from the
        // parent.
        _exit(0);
    }
    e.pid = pid;
    int status = 0;
    if (pid > 0 && waitpid(pid, &status, 0) == pid)
        e.terminou = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    // Both processes share one file offset, which the child's writes have moved to the end.
    rewind(erro);
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, erro)) > 0) e.erro.append(buf, n);
    fclose(erro);
    return e;
}

std::string ArquivoLogDe(const std::string &pasta, const std::string &programa, int pid) {
    return pasta + "/" + programa + "_" + std::to_string(pid) + ".LOG";
}

// For thread 1234 and level 3 the sum is 19 + 4 + 1 + 1 + 2 = 27.
int TamanhoPrefixo(int thread, int nivel) {
    return (int)(std::string("dd/mm hh:mm:ss.mmm[") + std::to_string(thread) + "." +
                 std::to_string(nivel) + "]:").size();
}

static bool Forma(const std::string &s, size_t i, const char *forma) {
    for (; *forma; forma++, i++) {
        if (i >= s.size()) return false;
        if (*forma == 'd' ? !isdigit((unsigned char)s[i]) : s[i] != *forma) return false;
    }
    return true;
}

static size_t Numero(const std::string &s, size_t i, std::string *saida) {
    size_t j = i;
    if (j < s.size() && s[j] == '-') j++;
    while (j < s.size() && isdigit((unsigned char)s[j])) j++;
    *saida = s.substr(i, j - i);
    return j;
}

std::string Normalizar(const std::string &bytes, int pid) {
    std::string t;
    for (size_t i = 0; i < bytes.size(); i++) {
        if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') {
            t += '\n';
            i++;
        } else if (bytes[i] == '\n') {
            t += "<LF>";
        } else {
            t += bytes[i];
        }
    }
    std::string r;
    for (size_t i = 0; i < t.size();) {
        if (Forma(t, i, "dd/dd dd:dd:dd.ddd[")) {
            std::string thread, nivel;
            size_t j = Numero(t, i + 19, &thread);
            if (j < t.size() && t[j] == '.') {
                j = Numero(t, j + 1, &nivel);
                // Here j is at most t.size(), so a truncated prefix compares unequal instead of
                // throwing.
                if (t.compare(j, 2, "]:") == 0 && !thread.empty() && !nivel.empty()) {
                    r += "<" + std::string(thread == std::to_string(pid) ? "" : "?") + nivel + ">";
                    i = j + 2;
                    continue;
                }
            }
        }
        if (Forma(t, i, "em dd/dd/dddd dd:dd:dd")) {
            r += "em D";
            i += 22;
            continue;
        }
        r += t[i++];
    }
    return r;
}
