// The data of one new member, made here and handed to libzip as a member's
// raw data, the way libzip copies members of an archive: the input file is
// opened by the library, deflated (or stored) and encrypted, and libzip
// writes the bytes with the method, sizes and CRC that this source reports.
#ifndef VORMELIO_ZIP_BUILD_SOURCE_H
#define VORMELIO_ZIP_BUILD_SOURCE_H

#include <stdint.h>
#include <zip.h>

// A file whose first bytes deflate to no gain is stored: the sample is the
// first block read, and only a file of at least the minimum is tested.
enum { TamAmostraMembro = 256 * 1024, MinimoAmostraMembro = 64 * 1024 };

// The work area that the sources of one build share, one member at a time:
// its blocks and its deflate state are made once for all of them. Made
// before the first source, released after the archive was closed or
// discarded (NULL when there is no memory).
struct AreaMembros;
AreaMembros *CriarAreaMembros(void);
void LiberarAreaMembros(AreaMembros *area);

// The source of the file at caminho (Windows form), tamanho bytes long when
// it was measured; stored when armazenar, else deflated at nivel (1 to 9)
// unless its sample shows no gain; encrypted with senha unless it is null.
// The file is opened when libzip opens the source. NULL with za's error.
// The member must be added without a compression method of its own and,
// with a password, marked ZIP_EM_TRAD_PKWARE without one (see
// MarcarMembroCifrado).
zip_source_t *CriarFonteMembro(zip_t *za, AreaMembros *area, const char *caminho, int64_t tamanho,
                               int armazenar, int nivel, const char *senha);

// Marks member i as traditionally encrypted by its source: libzip writes
// the flag and leaves the data as it is. 0, or -1 with za's error.
int MarcarMembroCifrado(zip_t *za, zip_uint64_t i);

#endif
