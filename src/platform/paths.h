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

// The last separator of a path, by the caller's rule: separadores lists the
// characters that end a folder there ("\\/" for a Windows-form path, where
// either slash does; "/" for a system path; "\\" where only the Windows
// separator counts). NULL when the path has none.
inline const char *UltimoSeparador(const char *caminho, const char *separadores) {
    const char *ultimo = nullptr;
    for (const char *p = caminho; *p; p++)
        for (const char *s = separadores; *s; s++)
            if (*p == *s) ultimo = p;
    return ultimo;
}
inline char *UltimoSeparador(char *caminho, const char *separadores) {
    return const_cast<char *>(UltimoSeparador(static_cast<const char *>(caminho), separadores));
}
// 1 when the path ends in one of the separadores (an archive member that
// names a folder ends in "/" or "\\").
inline int TerminaEmSeparador(const char *caminho, const char *separadores) {
    const char *barra = UltimoSeparador(caminho, separadores);
    return barra && barra[1] == '\0';
}

// Copies texto whole into saida: 0, or -1 with errno ENAMETOOLONG when it
// does not fit in tamanho bytes with its terminator (saida then untouched).
int CopiarNomeInteiro(const char *texto, char *saida, size_t tamanho);

// The folder of a system path, written into pasta: up to its last '/',
// "/" for an entry of the root, "." for a bare name. 0, or -1 with errno
// ENAMETOOLONG when it does not fit in tamanho bytes.
int PastaCaminhoSistema(const char *caminho, char *pasta, size_t tamanho);

// The system's temporary folder with a trailing separator ($TMPDIR, else
// "/tmp/"), written into saida. Its length, or 0 when it does not fit.
int ObterPastaTemporariaSistema(char *saida, size_t tamanho);

#endif
