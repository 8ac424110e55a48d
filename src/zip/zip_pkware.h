// Traditional PKWARE encryption: the three keys, their schedule from the
// password, and the cipher over a run of bytes in either direction. The
// keys are updated through the CRC-32 table, one lookup per key and byte.
#ifndef VORMELIO_ZIP_PKWARE_H
#define VORMELIO_ZIP_PKWARE_H

#include <stddef.h>
#include <stdint.h>

// The encryption header in front of a member's data: 11 random bytes and a
// check byte (the high byte of the CRC, or of the DOS time when the member
// has a data descriptor).
enum { TamCabecalhoPkware = 12 };

struct ChavesPkware {
    uint32_t k0, k1, k2;
};

// The keys after the password's bytes.
void IniciarChavesPkware(ChavesPkware *chaves, const char *senha);
// In place, the keys carried on from run to run.
void CifrarPkware(ChavesPkware *chaves, unsigned char *bytes, size_t n);
void DecifrarPkware(ChavesPkware *chaves, unsigned char *bytes, size_t n);

// Decryption of up to MaxViasPkware members at once: n bytes of each run,
// each run with its member's keys. One member's key chain is serial, byte
// after byte; the chains of different members are independent, so one loop
// over several of them keeps the processor busy while each waits.
enum { MaxViasPkware = 4 };
void DecifrarPkwareVias(ChavesPkware *const chaves[], unsigned char *const bytes[], int vias,
                        size_t n);

#endif
