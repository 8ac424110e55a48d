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

// A run of plain bytes goes out: counted, into the CRC, to the destination.
int Entregar(MembroPkware *m, char *bytes, size_t n) {
    if (n == 0) return 0;
    m->crc = (uint32_t)crc32(m->crc, (const Bytef *)bytes, (uInt)n);
    m->entregues += n;
    return m->destino ? m->destino(m->contexto, bytes, n) : 0;
}

// Deflated: the decrypted piece is inflated into the block, and the block
// goes out whenever it is full, at the stream's end and at a failure.
void InflarPedaco(MembroPkware *m) {
    z_stream *z = &m->z;
    z->next_in = m->pedaco;
    z->avail_in = (uInt)m->tamanhoPedaco;
    for (;;) {
        int ret = inflate(z, Z_NO_FLUSH);
        int fim = ret == Z_STREAM_END;
        if (ret == Z_BUF_ERROR && z->avail_in == 0 && m->restante == 0)
            m->r.erroLeitura = ZIP_ER_INCONS;  // the data ends before the stream does
        else if (ret == Z_MEM_ERROR)
            m->r.erroLeitura = ZIP_ER_MEMORY;
        else if (ret != Z_OK && ret != Z_STREAM_END && ret != Z_BUF_ERROR)
            m->r.erroLeitura = ZIP_ER_ZLIB;
        if (z->avail_out == 0 || fim || m->r.erroLeitura) {
            m->r.erroDestino = Entregar(m, m->bloco, m->tamanhoBloco - z->avail_out);
            z->next_out = (Bytef *)m->bloco;
            z->avail_out = (uInt)m->tamanhoBloco;
        }
        if (fim || m->r.erroLeitura || m->r.erroDestino) {
            m->terminado = 1;
            return;
        }
        if (z->avail_in == 0 && m->restante > 0) return;  // the next piece is needed
    }
}

}  // namespace

int LerMembroPkware(zip_t *za, zip_uint64_t i, const char *senha, char *bloco, size_t tamanhoBloco,
                    int (*destino)(void *, char *, size_t), void *contexto, LeituraPkware *r) {
    MembroPkware m;
    int tomado = AbrirMembroPkware(za, i, senha, bloco, tamanhoBloco, destino, contexto, &m);
    if (tomado != 0) {
        memset(r, 0, sizeof *r);
        return tomado;
    }
    while (!m.terminado) {
        LerPedacoPkware(&m);
        if (m.terminado) break;
        DecifrarPkware(&m.chaves, m.pedaco, m.tamanhoPedaco);
        EntregarPedacoPkware(&m);
    }
    FecharMembroPkware(&m);
    *r = m.r;
    return 0;
}

int AbrirMembroPkware(zip_t *za, zip_uint64_t i, const char *senha, char *bloco,
                      size_t tamanhoBloco, int (*destino)(void *, char *, size_t), void *contexto,
                      MembroPkware *m) {
    memset(m, 0, sizeof *m);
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
    m->terminado = 1;

    // The raw bytes: the encryption header, then the data as stored.
    m->zf = zip_fopen_index(za, i, ZIP_FL_ENCRYPTED);
    if (!m->zf) {
        m->r.erroAbertura = zip_error_code_zip(zip_get_error(za));
        if (m->r.erroAbertura == ZIP_ER_OK) m->r.erroAbertura = ZIP_ER_INTERNAL;
        return 0;
    }
    unsigned char cabecalho[TamCabecalhoPkware];
    int codigo = LerBruto(m->zf, cabecalho, sizeof cabecalho);
    if (codigo == ZIP_ER_OK) {
        IniciarChavesPkware(&m->chaves, senha);
        DecifrarPkware(&m->chaves, cabecalho, sizeof cabecalho);
        unsigned verificador = cabecalho[TamCabecalhoPkware - 1];
        int confere = verificador == ((st.crc >> 24) & 0xff);
        if ((st.valid & ZIP_STAT_MTIME) && verificador == ByteAltoHoraDos(st.mtime)) confere = 1;
        if (!confere) codigo = ZIP_ER_WRONGPASSWD;
    }
    if (codigo != ZIP_ER_OK) {
        m->r.erroAbertura = codigo;
        FecharMembroPkware(m);
        zip_error_set(zip_get_error(za), codigo, 0);
        return 0;
    }

    m->comprimido = st.comp_method == ZIP_CM_DEFLATE;
    m->restante = st.comp_size - TamCabecalhoPkware;
    m->crcEsperado = (uint32_t)st.crc;
    m->tamanhoEsperado = st.size;
    m->bloco = bloco;
    m->tamanhoBloco = tamanhoBloco;
    m->destino = destino;
    m->contexto = contexto;
    m->crc = (uint32_t)crc32(0, Z_NULL, 0);
    m->terminado = 0;
    if (m->comprimido) {
        m->entrada = (unsigned char *)malloc(TamEntrada);
        if (!m->entrada || inflateInit2(&m->z, -MAX_WBITS) != Z_OK) {
            m->r.erroLeitura = ZIP_ER_MEMORY;
            m->terminado = 1;
            return 0;
        }
        m->inflando = 1;
        m->z.next_out = (Bytef *)bloco;
        m->z.avail_out = (uInt)tamanhoBloco;
    }
    return 0;
}

// Only the member's own bytes are asked for: a read past them would make
// libzip check a CRC over the still encrypted data. A stored member's piece
// is read into the block itself, and goes out from there once decrypted.
void LerPedacoPkware(MembroPkware *m) {
    m->tamanhoPedaco = 0;
    if (m->terminado) return;
    if (m->restante == 0) {
        // A stored member is whole; a deflated one still has its stream's end to reach.
        if (!m->comprimido) {
            m->terminado = 1;
            return;
        }
        m->pedaco = m->entrada;
        return;
    }
    size_t maximo = m->comprimido ? TamEntrada : m->tamanhoBloco;
    size_t n = m->restante < maximo ? (size_t)m->restante : maximo;
    m->pedaco = m->comprimido ? m->entrada : (unsigned char *)m->bloco;
    int codigo = LerBruto(m->zf, m->pedaco, n);
    if (codigo != ZIP_ER_OK) {
        m->r.erroLeitura = codigo;
        m->terminado = 1;
        return;
    }
    m->restante -= n;
    m->tamanhoPedaco = n;
}

void EntregarPedacoPkware(MembroPkware *m) {
    if (m->terminado) return;
    if (m->comprimido) {
        InflarPedaco(m);
        return;
    }
    m->r.erroDestino = Entregar(m, (char *)m->pedaco, m->tamanhoPedaco);
    if (m->r.erroDestino || m->restante == 0) m->terminado = 1;
}

void FecharMembroPkware(MembroPkware *m) {
    if (m->zf) zip_fclose(m->zf);
    m->zf = nullptr;
    if (m->inflando) inflateEnd(&m->z);
    m->inflando = 0;
    free(m->entrada);
    m->entrada = nullptr;
    memset(&m->chaves, 0, sizeof m->chaves);
    m->terminado = 1;
    if (m->r.erroAbertura || m->r.erroLeitura || m->r.erroDestino) return;
    if (m->crc != m->crcEsperado)
        m->r.erroLeitura = ZIP_ER_CRC;
    else if (m->entregues != m->tamanhoEsperado)
        m->r.erroLeitura = ZIP_ER_INCONS;
}
