// Extending an archive that lies inside another file without copying it
// first: libzip reads the old members from the bytes of the old file and
// writes the extended archive, old members copied as they are, once into
// the output descriptor when the archive is closed. libzip moves old members
// in small pieces; reads and writes go through buffers of their own so the
// system sees large ones.
#include "zip/zip_append.h"

#include <errno.h>
#include <new>
#include <stdio.h>
#include <string.h>

#include "platform/descriptor_positioned.h"
#include "platform/descriptor_write.h"

namespace {

enum { TamBufferOrigem = 256 * 1024 };

struct EstadoOrigem {
    ZipOrigem origem;
    zip_uint64_t posicao;  // read offset from the archive's first byte
    zip_error_t erro;
    // Bytes read ahead: lidos bytes of the archive from offset inicioLidos.
    unsigned char leitura[TamBufferOrigem];
    zip_uint64_t inicioLidos;
    size_t lidos;
    // Bytes not yet written, due at the output descriptor's offset, which
    // is kept here: telling it makes no system call and cannot fail, since
    // libzip loses the member's source when a tell fails in mid-member.
    unsigned char escrita[TamBufferOrigem];
    size_t pendentes;
    int64_t posicaoEscrita;
};

zip_int64_t Responder(void *dados, void *area, zip_uint64_t tamanho, zip_source_cmd_t comando);
zip_int64_t Ler(EstadoOrigem *e, void *area, zip_uint64_t tamanho);
zip_int64_t Gravar(EstadoOrigem *e, const void *area, zip_uint64_t tamanho);
int Esvaziar(EstadoOrigem *e);
int GravarDireto(EstadoOrigem *e, const void *area, zip_uint64_t tamanho);
int ComecarGravacao(EstadoOrigem *e);
zip_int64_t Falha(EstadoOrigem *e, int codigo, int erroSistema);

}  // namespace

zip_source_t *CriarFonteOrigem(const ZipOrigem *origem, zip_error_t *erro) {
    if (!origem || origem->Inicio < 0 || origem->Tamanho < 0) {
        zip_error_set(erro, ZIP_ER_INVAL, 0);
        return nullptr;
    }
    EstadoOrigem *e = new (std::nothrow) EstadoOrigem;
    if (!e) {
        zip_error_set(erro, ZIP_ER_MEMORY, 0);
        return nullptr;
    }
    e->origem = *origem;
    e->posicao = 0;
    e->inicioLidos = 0;
    e->lidos = 0;
    e->pendentes = 0;
    e->posicaoEscrita = 0;
    zip_error_init(&e->erro);
    zip_source_t *fonte = zip_source_function_create(Responder, e, erro);
    if (!fonte) {
        zip_error_fini(&e->erro);
        delete e;
    }
    return fonte;
}

namespace {

zip_int64_t Responder(void *dados, void *area, zip_uint64_t tamanho, zip_source_cmd_t comando) {
    EstadoOrigem *e = (EstadoOrigem *)dados;
    const zip_uint64_t total = (zip_uint64_t)e->origem.Tamanho;
    switch (comando) {
    case ZIP_SOURCE_OPEN:
        e->posicao = 0;
        return 0;
    case ZIP_SOURCE_READ:
        return Ler(e, area, tamanho);
    case ZIP_SOURCE_CLOSE:
        return 0;
    case ZIP_SOURCE_STAT: {
        zip_stat_t *st = ZIP_SOURCE_GET_ARGS(zip_stat_t, area, tamanho, &e->erro);
        if (!st) return -1;
        zip_stat_init(st);
        st->size = total;
        st->mtime = (time_t)e->origem.Modificacao;
        st->valid |= ZIP_STAT_SIZE | ZIP_STAT_MTIME;
        return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_ERROR:
        return zip_error_to_data(&e->erro, area, tamanho);
    case ZIP_SOURCE_FREE:
        zip_error_fini(&e->erro);
        delete e;
        return 0;
    case ZIP_SOURCE_SEEK: {
        zip_int64_t nova = zip_source_seek_compute_offset(e->posicao, total, area, tamanho, &e->erro);
        if (nova < 0) return -1;
        e->posicao = (zip_uint64_t)nova;
        return 0;
    }
    case ZIP_SOURCE_TELL:
        return (zip_int64_t)e->posicao;
    // The writing side: the output descriptor, emptied when the archive
    // starts to be written and after a rollback.
    case ZIP_SOURCE_BEGIN_WRITE:
        return ComecarGravacao(e);
    case ZIP_SOURCE_ROLLBACK_WRITE:
    case ZIP_SOURCE_REMOVE:
        e->pendentes = 0;
        if (EsvaziarDescritor(e->origem.DescritorEscrita) != 0) return Falha(e, ZIP_ER_WRITE, errno);
        e->posicaoEscrita = 0;
        return 0;
    case ZIP_SOURCE_WRITE:
        return Gravar(e, area, tamanho);
    case ZIP_SOURCE_SEEK_WRITE: {
        zip_source_args_seek_t *s = ZIP_SOURCE_GET_ARGS(zip_source_args_seek_t, area, tamanho, &e->erro);
        if (!s) return -1;
        if (Esvaziar(e) != 0) return -1;
        int64_t posicao = PosicionarDescritor(e->origem.DescritorEscrita, s->offset, s->whence);
        if (posicao < 0) return Falha(e, ZIP_ER_SEEK, errno);
        e->posicaoEscrita = posicao;
        return 0;
    }
    case ZIP_SOURCE_TELL_WRITE:
        return e->posicaoEscrita + (int64_t)e->pendentes;
    case ZIP_SOURCE_COMMIT_WRITE:
        return Esvaziar(e);
    case ZIP_SOURCE_SUPPORTS:
        return zip_source_make_command_bitmap(
            ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR,
            ZIP_SOURCE_FREE, ZIP_SOURCE_SEEK, ZIP_SOURCE_TELL, ZIP_SOURCE_BEGIN_WRITE, ZIP_SOURCE_COMMIT_WRITE,
            ZIP_SOURCE_ROLLBACK_WRITE, ZIP_SOURCE_WRITE, ZIP_SOURCE_SEEK_WRITE, ZIP_SOURCE_TELL_WRITE,
            ZIP_SOURCE_SUPPORTS, ZIP_SOURCE_REMOVE, -1);
    default:
        return Falha(e, ZIP_ER_OPNOTSUPP, 0);
    }
}

zip_int64_t Ler(EstadoOrigem *e, void *area, zip_uint64_t tamanho) {
    const zip_uint64_t total = (zip_uint64_t)e->origem.Tamanho;
    zip_uint64_t resta = e->posicao < total ? total - e->posicao : 0;
    if (tamanho > resta) tamanho = resta;
    if (tamanho > 0x40000000u) tamanho = 0x40000000u;
    if (tamanho == 0) return 0;
    if (e->posicao < e->inicioLidos || e->posicao >= e->inicioLidos + e->lidos) {
        // A large read goes straight to the caller; a small one fills the
        // buffer from here.
        if (tamanho >= TamBufferOrigem) {
            int32_t lidos = LerDescritorEm(e->origem.DescritorLeitura, area, (int32_t)tamanho,
                                           e->origem.Inicio + (int64_t)e->posicao);
            if (lidos < 0) return Falha(e, ZIP_ER_READ, errno);
            e->posicao += (zip_uint64_t)lidos;
            return lidos;
        }
        size_t pedido = resta < (zip_uint64_t)TamBufferOrigem ? (size_t)resta : (size_t)TamBufferOrigem;
        int32_t lidos = LerDescritorEm(e->origem.DescritorLeitura, e->leitura, (int32_t)pedido,
                                       e->origem.Inicio + (int64_t)e->posicao);
        if (lidos < 0) return Falha(e, ZIP_ER_READ, errno);
        e->inicioLidos = e->posicao;
        e->lidos = (size_t)lidos;
        if (lidos == 0) return 0;
    }
    size_t desde = (size_t)(e->posicao - e->inicioLidos);
    size_t n = e->lidos - desde;
    if (n > tamanho) n = (size_t)tamanho;
    memcpy(area, e->leitura + desde, n);
    e->posicao += n;
    return (zip_int64_t)n;
}

zip_int64_t Gravar(EstadoOrigem *e, const void *area, zip_uint64_t tamanho) {
    if (e->pendentes + tamanho > TamBufferOrigem) {
        if (Esvaziar(e) != 0) return -1;
        if (tamanho >= TamBufferOrigem) return GravarDireto(e, area, tamanho) == 0 ? (zip_int64_t)tamanho : -1;
    }
    memcpy(e->escrita + e->pendentes, area, (size_t)tamanho);
    e->pendentes += (size_t)tamanho;
    return (zip_int64_t)tamanho;
}

// The pending bytes out to the descriptor.
int Esvaziar(EstadoOrigem *e) {
    size_t n = e->pendentes;
    e->pendentes = 0;
    return n ? GravarDireto(e, e->escrita, n) : 0;
}

int GravarDireto(EstadoOrigem *e, const void *area, zip_uint64_t tamanho) {
    zip_uint64_t gravados = 0;
    while (gravados < tamanho) {
        zip_uint64_t pedaco = tamanho - gravados;
        if (pedaco > 0x40000000u) pedaco = 0x40000000u;
        int32_t n = GravarDescritor(e->origem.DescritorEscrita, (const char *)area + gravados, (int32_t)pedaco);
        if (n < 0) return (int)Falha(e, ZIP_ER_WRITE, errno);
        e->posicaoEscrita += n;
        if ((zip_uint64_t)n < pedaco) return (int)Falha(e, ZIP_ER_WRITE, ENOSPC);
        gravados += pedaco;
    }
    return 0;
}

// The output starts empty. A file that is empty already is not cut: cutting
// a file makes some file systems write it out at its close.
int ComecarGravacao(EstadoOrigem *e) {
    e->pendentes = 0;
    int d = e->origem.DescritorEscrita;
    int64_t fim = PosicionarDescritor(d, 0, SEEK_END);
    if (fim < 0) return (int)Falha(e, ZIP_ER_WRITE, errno);
    if (fim > 0 && EsvaziarDescritor(d) != 0) return (int)Falha(e, ZIP_ER_WRITE, errno);
    if (fim == 0 && PosicionarDescritor(d, 0, SEEK_SET) != 0) return (int)Falha(e, ZIP_ER_WRITE, errno);
    e->posicaoEscrita = 0;
    return 0;
}

zip_int64_t Falha(EstadoOrigem *e, int codigo, int erroSistema) {
    zip_error_set(&e->erro, codigo, erroSistema);
    return -1;
}

}  // namespace
