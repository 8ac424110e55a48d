// The process-wide diagnostic log: levels, the per-process log file in the
// log folder, and the memory log that keeps lines of levels 1 to 7 while the
// level is 0.
#ifndef VORMELIO_LOG_H
#define VORMELIO_LOG_H

#include <stdint.h>

#include <atomic>

// Current level: a line reaches the file when its level is at or below it.
// Any thread may set it while others log: loads and stores are atomic, and
// relaxed ones suffice, since no other data is published through it.
extern std::atomic<int16_t> NivelLog;

// Writes one line at level nivel, formatted as by printf behind the prefix.
void GravarLog(int nivel, const char *formato, ...) __attribute__((format(printf, 2, 3)));

// Opens the log file when the log does not count as opened; 0 or 1.
int AbrirLog(void);

// The writer every line passes through, under the log mutex.
void EscreverLog(int nivel, const char *texto, int tamanho);
void PedirReaberturaLog(void);

// ---- Kept for the calls that may use them: no export calls these today ----
// One line with a hexadecimal dump of a buffer.
void GravarLogHexa(int nivel, const void *dados, int tamanho);
void FormatarHexa(char *saida, int tamanho, const void *dados, int quantidade);

// Writes the formatted text to the log and reports it to the system's event log.
void LogEvento(const char *formato, ...) __attribute__((format(printf, 1, 2)));

// The archive folder of ArquivarLog; empty unless set.
extern char PastaArquivoLog[260];
// Moves a log file (0: this process's log) into the archive folder; 1 when
// moved, else 0 (also when no folder is set).
int ArquivarLog(int indice);
// ---- End of the helpers no export calls ----

#endif
