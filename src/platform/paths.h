// Paths: the library keeps Windows-form paths ('\' separators, optional
// drive letter); the system wants them with '/' and no drive.
#ifndef VORMELIO_PLATFORM_PATHS_H
#define VORMELIO_PLATFORM_PATHS_H

#include <stddef.h>

// Room for a system path, terminator included.
#define TAM_CAMINHO_SISTEMA 4096

// Writes the system form of a Windows-form path into saida: every '\'
// becomes '/', and a leading drive "X:" is dropped ("c:\temp" -> "/temp").
// 0 on success; -1 with errno EINVAL when caminho is null, ENAMETOOLONG when
// the result does not fit in tamanho bytes (saida then holds an empty text
// when tamanho > 0). Every system call on a library path goes through here,
// so a failure always carries the errno that tells why.
int CaminhoSistema(const char *caminho, char *saida, size_t tamanho);

// The system's temporary folder with a trailing separator ($TMPDIR, else
// "/tmp/"), written into saida. Its length, or 0 when it does not fit.
int ObterPastaTemporariaSistema(char *saida, size_t tamanho);

#endif
