// Traditional PKWARE decryption of one member, with the checks libzip makes
// when it reads the member itself: the check byte of the 12-byte encryption
// header (the high byte of the DOS time or of the CRC), the inflation, and
// at the end the CRC and the size.
#include "zip/zip_pkware_read.h"

#include "platform/clock.h"
#include "zip/zip_pkware.h"

#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <zlib.h>

namespace {

const size_t TamEntrada = 64 * 1024;

// The high byte of the DOS time of a local time stamp, as libzip derives it.
unsigned ByteAltoHoraDos(time_t instante) {
    HoraLocal quando;
    if (HoraLocalDeInstante(instante, &quando) != 0) return 0;
    unsigned hora = ((unsigned)quando.hora << 11) + ((unsigned)quando.minuto << 5) +
                    ((unsigned)quando.segundo >> 1);
    return (hora >> 8) & 0xff;
}

// Reads exactly n raw bytes (fewer only at a failure); the libzip error code.
int LerBruto(zip_file_t *zf, unsigned char *destino, size_t n) {
    zip_int64_t lidos = zip_fread(zf, destino, n);
    if (lidos < 0) {
        int codigo = zip_error_code_zip(zip_file_get_error(zf));
        return codigo != ZIP_ER_OK ? codigo : ZIP_ER_READ;
    }
    return (size_t)lidos == n ? ZIP_ER_OK : ZIP_ER_EOF;
}

struct Saida {
    int (*destino)(void *, char *, size_t);
    void *contexto;
    uint32_t crc;
    zip_uint64_t tamanho;
};

int Entregar(Saida *s, char *bytes, size_t n) {
    if (n == 0) return 0;
    s->crc = (uint32_t)crc32(s->crc, (const Bytef *)bytes, (uInt)n);
    s->tamanho += n;
    return s->destino ? s->destino(s->contexto, bytes, n) : 0;
}

// Stored: the plain bytes go out block by block.
void PassarArmazenado(zip_file_t *zf, ChavesPkware *chaves, zip_uint64_t restante, char *bloco,
                      size_t tamanhoBloco, Saida *s, LeituraPkware *r) {
    while (restante > 0) {
        size_t n = restante < tamanhoBloco ? (size_t)restante : tamanhoBloco;
        int codigo = LerBruto(zf, (unsigned char *)bloco, n);
        if (codigo != ZIP_ER_OK) {
            r->erroLeitura = codigo;
            return;
        }
        restante -= n;
        DecifrarPkware(chaves, (unsigned char *)bloco, n);
        if ((r->erroDestino = Entregar(s, bloco, n)) != 0) return;
    }
}

// Deflated: the output block is filled whole before it goes out.
void PassarComprimido(zip_file_t *zf, ChavesPkware *chaves, zip_uint64_t restante, char *bloco,
                      size_t tamanhoBloco, Saida *s, LeituraPkware *r) {
    unsigned char *entrada = (unsigned char *)malloc(TamEntrada);
    z_stream z;
    memset(&z, 0, sizeof z);
    if (!entrada || inflateInit2(&z, -MAX_WBITS) != Z_OK) {
        free(entrada);
        r->erroLeitura = ZIP_ER_MEMORY;
        return;
    }
    z.next_out = (Bytef *)bloco;
    z.avail_out = (uInt)tamanhoBloco;
    for (;;) {
        if (z.avail_in == 0 && restante > 0) {
            size_t n = restante < TamEntrada ? (size_t)restante : TamEntrada;
            int codigo = LerBruto(zf, entrada, n);
            if (codigo != ZIP_ER_OK) {
                r->erroLeitura = codigo;
                break;
            }
            restante -= n;
            DecifrarPkware(chaves, entrada, n);
            z.next_in = entrada;
            z.avail_in = (uInt)n;
        }
        int ret = inflate(&z, Z_NO_FLUSH);
        int fim = ret == Z_STREAM_END;
        if (ret == Z_BUF_ERROR && z.avail_in == 0 && restante == 0)
            r->erroLeitura = ZIP_ER_INCONS;  // the data ends before the stream does
        else if (ret == Z_MEM_ERROR)
            r->erroLeitura = ZIP_ER_MEMORY;
        else if (ret != Z_OK && ret != Z_STREAM_END && ret != Z_BUF_ERROR)
            r->erroLeitura = ZIP_ER_ZLIB;
        if (z.avail_out == 0 || fim || r->erroLeitura) {
            if ((r->erroDestino = Entregar(s, bloco, tamanhoBloco - z.avail_out)) != 0) break;
            z.next_out = (Bytef *)bloco;
            z.avail_out = (uInt)tamanhoBloco;
        }
        if (fim || r->erroLeitura) break;
    }
    inflateEnd(&z);
    free(entrada);
}

}  // namespace

int LerMembroPkware(zip_t *za, zip_uint64_t i, const char *senha, char *bloco, size_t tamanhoBloco,
                    int (*destino)(void *, char *, size_t), void *contexto, LeituraPkware *r) {
    memset(r, 0, sizeof *r);
    if (!senha || !senha[0] || tamanhoBloco == 0 || tamanhoBloco > UINT32_MAX) return -1;
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(za, i, 0, &st) != 0) return -1;
    const zip_uint64_t precisos = ZIP_STAT_ENCRYPTION_METHOD | ZIP_STAT_COMP_METHOD |
                                  ZIP_STAT_COMP_SIZE | ZIP_STAT_SIZE | ZIP_STAT_CRC;
    if ((st.valid & precisos) != precisos || st.encryption_method != ZIP_EM_TRAD_PKWARE ||
        (st.comp_method != ZIP_CM_STORE && st.comp_method != ZIP_CM_DEFLATE) ||
        st.comp_size < TamCabecalhoPkware)
        return -1;

    // The raw bytes: the encryption header, then the data as stored.
    zip_file_t *zf = zip_fopen_index(za, i, ZIP_FL_ENCRYPTED);
    if (!zf) {
        r->erroAbertura = zip_error_code_zip(zip_get_error(za));
        if (r->erroAbertura == ZIP_ER_OK) r->erroAbertura = ZIP_ER_INTERNAL;
        return 0;
    }
    unsigned char cabecalho[TamCabecalhoPkware];
    int codigo = LerBruto(zf, cabecalho, sizeof cabecalho);
    if (codigo != ZIP_ER_OK) {
        zip_fclose(zf);
        r->erroAbertura = codigo;
        zip_error_set(zip_get_error(za), codigo, 0);
        return 0;
    }
    ChavesPkware chaves;
    IniciarChavesPkware(&chaves, senha);
    DecifrarPkware(&chaves, cabecalho, sizeof cabecalho);
    unsigned verificador = cabecalho[TamCabecalhoPkware - 1];
    int confere = verificador == ((st.crc >> 24) & 0xff);
    if ((st.valid & ZIP_STAT_MTIME) && verificador == ByteAltoHoraDos(st.mtime)) confere = 1;
    if (!confere) {
        zip_fclose(zf);
        r->erroAbertura = ZIP_ER_WRONGPASSWD;
        zip_error_set(zip_get_error(za), ZIP_ER_WRONGPASSWD, 0);
        return 0;
    }

    // Only the member's own bytes are asked for: a read past them would make
    // libzip check a CRC over the still encrypted data.
    Saida s = {destino, contexto, (uint32_t)crc32(0, Z_NULL, 0), 0};
    zip_uint64_t restante = st.comp_size - TamCabecalhoPkware;
    if (st.comp_method == ZIP_CM_STORE)
        PassarArmazenado(zf, &chaves, restante, bloco, tamanhoBloco, &s, r);
    else
        PassarComprimido(zf, &chaves, restante, bloco, tamanhoBloco, &s, r);
    zip_fclose(zf);
    memset(&chaves, 0, sizeof chaves);
    if (r->erroLeitura || r->erroDestino) return 0;
    if (s.crc != st.crc)
        r->erroLeitura = ZIP_ER_CRC;
    else if (s.tamanho != st.size)
        r->erroLeitura = ZIP_ER_INCONS;
    return 0;
}
