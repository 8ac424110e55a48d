// The adapter's source for an archive that lies inside another file and is
// extended into a file of its own.
#ifndef VORMELIO_ZIP_APPEND_H
#define VORMELIO_ZIP_APPEND_H

#include <zip.h>

#include "zip/zip_build.h"

// A libzip source that reads the archive of origem and writes the archive
// that zip_close makes into origem's output descriptor: or null with erro set.
zip_source_t *CriarFonteOrigem(const ZipOrigem *origem, zip_error_t *erro);

#endif
