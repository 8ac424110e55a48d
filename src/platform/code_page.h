// Windows-1252, the code page of every text the library keeps, and its
// conversion to and from Unicode (UTF-8), as the system's code page
// services do it. The five bytes the code page leaves unassigned, 0x81,
// 0x8D, 0x8F, 0x90 and 0x9D, stand for the C1 control characters of the
// same value, in both directions: every byte has a code point and comes
// back from it unchanged, so a name written as UTF-8 is read back as the
// bytes it was made from.
#ifndef VORMELIO_PLATFORM_CODE_PAGE_H
#define VORMELIO_PLATFORM_CODE_PAGE_H

#include <stddef.h>

// Code points of the bytes 0x80-0x9F; the rest are their own code points.
inline constexpr unsigned short FaixaCp1252[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// The code point of a Windows-1252 byte.
inline unsigned long PontoCp1252(unsigned char byte) {
    return byte >= 0x80 && byte < 0xA0 ? FaixaCp1252[byte - 0x80] : byte;
}

// The Windows-1252 byte of a code point, or -1 when the code page has none.
inline int ByteCp1252(unsigned long ponto) {
    if (ponto < 0x80 || (ponto >= 0xA0 && ponto <= 0xFF)) return (int)ponto;
    for (int k = 0; k < 32; k++)
        if (FaixaCp1252[k] == ponto) return 0x80 + k;
    return -1;
}

// One UTF-8 character at texto, of the resto bytes there: its code point
// in *ponto and its length in bytes; -1 when the bytes there are not a
// lead byte followed by its continuation bytes.
inline int LerCaractereUtf8(const unsigned char *texto, size_t resto, unsigned long *ponto) {
    unsigned char b = texto[0];
    int seguintes = b < 0x80 ? 0 : (b >> 5) == 6 ? 1 : (b >> 4) == 14 ? 2 : (b >> 3) == 30 ? 3 : -1;
    if (seguintes < 0 || (size_t)seguintes >= resto) return -1;
    unsigned long c = seguintes == 0 ? b : b & (0x3Fu >> seguintes);
    for (int k = 1; k <= seguintes; k++) {
        if ((texto[k] & 0xC0) != 0x80) return -1;
        c = (c << 6) | (texto[k] & 0x3F);
    }
    *ponto = c;
    return seguintes + 1;
}

// Windows-1252 text to UTF-8 in saida (tamanho bytes with the terminator):
// 0, or -1 when it does not fit.
inline int Cp1252ParaUtf8(const char *origem, char *saida, size_t tamanho) {
    size_t escritos = 0;
    for (const unsigned char *p = (const unsigned char *)origem; *p; p++) {
        unsigned long ponto = PontoCp1252(*p);
        unsigned char bytes[3];
        size_t n;
        if (ponto < 0x80) {
            bytes[0] = (unsigned char)ponto;
            n = 1;
        } else if (ponto < 0x800) {
            bytes[0] = (unsigned char)(0xC0 | (ponto >> 6));
            bytes[1] = (unsigned char)(0x80 | (ponto & 0x3F));
            n = 2;
        } else {
            bytes[0] = (unsigned char)(0xE0 | (ponto >> 12));
            bytes[1] = (unsigned char)(0x80 | ((ponto >> 6) & 0x3F));
            bytes[2] = (unsigned char)(0x80 | (ponto & 0x3F));
            n = 3;
        }
        if (escritos + n >= tamanho) return -1;
        for (size_t k = 0; k < n; k++) saida[escritos + k] = (char)bytes[k];
        escritos += n;
    }
    if (tamanho < 1) return -1;
    saida[escritos] = '\0';
    return 0;
}

// UTF-8 text to Windows-1252 in saida (tamanho bytes with the terminator):
// 0, or -1 when a character is malformed or has no byte in the code page,
// or the text does not fit.
inline int Utf8ParaCp1252(const char *origem, char *saida, size_t tamanho) {
    const unsigned char *p = (const unsigned char *)origem;
    size_t resto = 0;
    while (p[resto]) resto++;
    size_t escritos = 0;
    while (resto > 0) {
        unsigned long ponto;
        int lidos = LerCaractereUtf8(p, resto, &ponto);
        if (lidos < 0) return -1;
        int byte = ByteCp1252(ponto);
        if (byte < 0 || escritos + 1 >= tamanho) return -1;
        saida[escritos++] = (char)byte;
        p += lidos;
        resto -= (size_t)lidos;
    }
    if (tamanho < 1) return -1;
    saida[escritos] = '\0';
    return 0;
}

#endif
