/*
 * Tries errada0, errada1 and so on, reopening the archive for each, until a candidate is refused
 * at every member.
 */
#include "refused_password.h"

#include <zip.h>

// Asks libzip itself which candidates it refuses at every encrypted member.
std::string SenhaRecusada(const std::string &arquivoZip) {
    for (int i = 0; i < 10000; i++) {
        std::string senha = "errada" + std::to_string(i);
        int erro = 0;
        zip_t *za = zip_open(arquivoZip.c_str(), ZIP_RDONLY, &erro);
        if (!za) return senha;
        bool todos = true;
        for (zip_int64_t m = 0; todos && m < zip_get_num_entries(za, 0); m++) {
            zip_file_t *zf = zip_fopen_index_encrypted(za, (zip_uint64_t)m, 0, senha.c_str());
            if (zf) {
                zip_fclose(zf);
                todos = false;
            } else {
                // Any other error rejects the candidate too, as it does not show a password
                // refusal.
                todos = zip_error_code_zip(zip_get_error(za)) == ZIP_ER_WRONGPASSWD;
            }
        }
        zip_discard(za);
        // An archive without members skips the loop, so errada0 is returned.
        if (todos) return senha;
    }
    return "errada";
}
