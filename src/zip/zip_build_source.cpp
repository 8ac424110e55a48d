// A new member's data for libzip: the input file is read in blocks through
// the library's own descriptor, its first block is the sample that decides
// between deflating and storing (deflated once: the stream goes on from it
// when it gains), and the bytes go out encrypted with the traditional
// PKWARE cipher. libzip reads them as a member's raw data and writes them
// unchanged; the method, sizes and CRC come from this source's last stat.
//
// The encryption header's check byte is the high byte of the CRC, as in a
// member without a data descriptor, so the CRC must be known before the
// first byte goes out: a file longer than its first block is read once for
// its CRC, then again for its data, and both readings must agree.
#include "zip/zip_build_source.h"

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <zlib.h>

#include "platform/descriptor_files.h"
#include "platform/descriptor_positioned.h"
#include "platform/random.h"
#include "zip/zip_pkware.h"

enum {
    // Room for the sample's deflated stream behind the encryption header.
    TamPendente = TamAmostraMembro + TamAmostraMembro / 4
};

struct AreaMembros {
    unsigned char *bloco;       // the block of the file being passed on
    unsigned char *pendente;    // bytes made (encrypted) waiting to go out
    z_stream z;
    int deflateIniciado, nivel;
    int emUso;
};

namespace {

enum { TamCaminhoFonte = 4 * 1024 };

// Sizes above this go without a size in the first stat, so that libzip
// writes the member with its Zip64 fields from the start.
const uint64_t LimiteSemZip64 = 0xFF000000u;

struct FonteMembro {
    char caminho[TamCaminhoFonte];
    int64_t tamanhoMedido;
    int armazenar, nivel, cifrar;
    ChavesPkware chavesSenha;   // the keys after the password
    zip_error_t erro;
    AreaMembros *compartilhada;

    // One opening of the source.
    AreaMembros *area;          // the shared area, or one of its own while that is taken
    int descritor;
    size_t tamBloco, posBloco;
    size_t tamPendente, posPendente;
    int deflateAtivo;
    int fimArquivo;             // the file's last bytes were read
    int fimDados;               // every byte went out
    ChavesPkware chaves;
    uint32_t crc;               // over the bytes read for the data
    uint64_t lidos;
    int conferir;               // the data's reading must match the CRC reading
    uint32_t crcConferencia;
    uint64_t tamanhoConferencia;

    // What the last stat reports once the data went out.
    int concluida;
    zip_uint16_t metodo;
    uint64_t entregues;
    int64_t modificacao;
    uint32_t modo;
    int estadoConhecido;
};

zip_int64_t Chamada(void *dados, void *data, zip_uint64_t len, zip_source_cmd_t cmd);
int Abrir(FonteMembro *f);
void Fechar(FonteMembro *f);
zip_int64_t Ler(FonteMembro *f, unsigned char *destino, zip_uint64_t tamanho);
void Estado(const FonteMembro *f, zip_stat_t *st);
int Falhar(FonteMembro *f, int codigo, int sistema);

}  // namespace

AreaMembros *CriarAreaMembros(void) {
    AreaMembros *area = (AreaMembros *)calloc(1, sizeof *area);
    if (!area) return nullptr;
    area->bloco = (unsigned char *)malloc(TamAmostraMembro);
    area->pendente = (unsigned char *)malloc(TamPendente);
    if (!area->bloco || !area->pendente) {
        LiberarAreaMembros(area);
        return nullptr;
    }
    return area;
}

void LiberarAreaMembros(AreaMembros *area) {
    if (!area) return;
    if (area->deflateIniciado) deflateEnd(&area->z);
    free(area->bloco);
    free(area->pendente);
    free(area);
}

zip_source_t *CriarFonteMembro(zip_t *za, AreaMembros *area, const char *caminho, int64_t tamanho,
                               int armazenar, int nivel, const char *senha) {
    if (!area || !caminho || strlen(caminho) >= TamCaminhoFonte || nivel < 1 || nivel > 9) {
        zip_error_set(zip_get_error(za), area ? ZIP_ER_INVAL : ZIP_ER_MEMORY, 0);
        return nullptr;
    }
    FonteMembro *f = (FonteMembro *)calloc(1, sizeof *f);
    if (!f) {
        zip_error_set(zip_get_error(za), ZIP_ER_MEMORY, 0);
        return nullptr;
    }
    strcpy(f->caminho, caminho);
    f->tamanhoMedido = tamanho;
    f->armazenar = armazenar;
    f->nivel = nivel;
    f->cifrar = senha != nullptr;
    if (senha) IniciarChavesPkware(&f->chavesSenha, senha);
    zip_error_init(&f->erro);
    f->compartilhada = area;
    f->descritor = -1;
    zip_source_t *fonte = zip_source_function(za, Chamada, f);
    if (!fonte) {
        memset(&f->chavesSenha, 0, sizeof f->chavesSenha);
        free(f);
    }
    return fonte;
}

int MarcarMembroCifrado(zip_t *za, zip_uint64_t i) {
    // Without a password libzip takes the data as encrypted already.
    return zip_file_set_encryption(za, i, ZIP_EM_TRAD_PKWARE, nullptr);
}

namespace {

zip_int64_t Chamada(void *dados, void *data, zip_uint64_t len, zip_source_cmd_t cmd) {
    FonteMembro *f = (FonteMembro *)dados;
    switch (cmd) {
    case ZIP_SOURCE_OPEN:
        return Abrir(f);
    case ZIP_SOURCE_READ:
        return Ler(f, (unsigned char *)data, len);
    case ZIP_SOURCE_CLOSE:
        Fechar(f);
        return 0;
    case ZIP_SOURCE_STAT: {
        zip_stat_t *st = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, len, &f->erro);
        if (!st) return -1;
        Estado(f, st);
        return 0;
    }
    case ZIP_SOURCE_GET_FILE_ATTRIBUTES: {
        zip_file_attributes_t *a = ZIP_SOURCE_GET_ARGS(zip_file_attributes_t, data, len, &f->erro);
        if (!a) return -1;
        // As libzip's own file source gives them: the mode, and the DOS
        // read-only bit for a file its owner cannot write.
        if (f->estadoConhecido) {
            a->valid |= ZIP_FILE_ATTRIBUTES_HOST_SYSTEM | ZIP_FILE_ATTRIBUTES_EXTERNAL_FILE_ATTRIBUTES;
            a->host_system = ZIP_OPSYS_UNIX;
            a->external_file_attributes = (f->modo << 16) | ((f->modo & 0200) ? 0 : 1);
        }
        return 0;
    }
    case ZIP_SOURCE_ERROR:
        return zip_error_to_data(&f->erro, data, len);
    case ZIP_SOURCE_FREE:
        Fechar(f);
        memset(&f->chavesSenha, 0, sizeof f->chavesSenha);
        zip_error_fini(&f->erro);
        free(f);
        return 0;
    case ZIP_SOURCE_SUPPORTS:
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE,
                                              ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE,
                                              ZIP_SOURCE_SUPPORTS, ZIP_SOURCE_GET_FILE_ATTRIBUTES, -1);
    default:
        zip_error_set(&f->erro, ZIP_ER_OPNOTSUPP, 0);
        return -1;
    }
}

// Before the data went out the method stands as deflated whatever it will
// be: a stored method would make libzip compute its own CRC over the
// encrypted bytes. The last stat gives what was made.
void Estado(const FonteMembro *f, zip_stat_t *st) {
    st->valid |= ZIP_STAT_COMP_METHOD | ZIP_STAT_ENCRYPTION_METHOD;
    st->encryption_method = f->cifrar ? ZIP_EM_TRAD_PKWARE : ZIP_EM_NONE;
    if (f->estadoConhecido) {
        st->valid |= ZIP_STAT_MTIME;
        st->mtime = (time_t)f->modificacao;
    }
    if (f->concluida) {
        st->valid |= ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_CRC;
        st->comp_method = f->metodo;
        st->size = f->lidos;
        st->comp_size = f->entregues;
        st->crc = f->crc;
    } else {
        st->comp_method = ZIP_CM_DEFLATE;
        if (f->tamanhoMedido >= 0 && (uint64_t)f->tamanhoMedido <= LimiteSemZip64) {
            st->valid |= ZIP_STAT_SIZE;
            st->size = (uint64_t)f->tamanhoMedido;
        }
    }
}

int Falhar(FonteMembro *f, int codigo, int sistema) {
    zip_error_set(&f->erro, codigo, sistema);
    Fechar(f);
    return -1;
}

void Fechar(FonteMembro *f) {
    if (f->descritor >= 0) FecharDescritor(f->descritor);
    f->descritor = -1;
    f->deflateAtivo = 0;
    if (f->area == f->compartilhada && f->area) f->area->emUso = 0;
    else LiberarAreaMembros(f->area);
    f->area = nullptr;
    memset(&f->chaves, 0, sizeof f->chaves);
}

// Reads up to one block: the bytes read, or -1 with errno.
int32_t LerBloco(FonteMembro *f, unsigned char *destino) {
    return LerDescritorInteiro(f->descritor, destino, TamAmostraMembro);
}

// The whole file's CRC and size, read ahead from the end of the first
// block (already counted) through the pending area, then back.
int LerParaConferencia(FonteMembro *f) {
    f->conferir = 1;
    f->crcConferencia = f->crc;
    f->tamanhoConferencia = f->lidos;
    for (;;) {
        int32_t n = LerBloco(f, f->area->pendente);
        if (n < 0) return Falhar(f, ZIP_ER_READ, errno);
        if (n == 0) break;
        f->crcConferencia = (uint32_t)crc32(f->crcConferencia, f->area->pendente, (uInt)n);
        f->tamanhoConferencia += (uint64_t)n;
    }
    if (PosicionarDescritor(f->descritor, (int64_t)f->lidos, SEEK_SET) < 0)
        return Falhar(f, ZIP_ER_SEEK, errno);
    return 0;
}

// The area's deflate stream, made ready for a new member.
int IniciarDeflate(FonteMembro *f) {
    AreaMembros *a = f->area;
    if (a->deflateIniciado && a->nivel != f->nivel) {
        deflateEnd(&a->z);
        a->deflateIniciado = 0;
    }
    if (a->deflateIniciado) {
        if (deflateReset(&a->z) != Z_OK) return -1;
    } else {
        memset(&a->z, 0, sizeof a->z);
        if (deflateInit2(&a->z, f->nivel, Z_DEFLATED, -MAX_WBITS, 9, Z_DEFAULT_STRATEGY) != Z_OK)
            return -1;
        a->deflateIniciado = 1;
        a->nivel = f->nivel;
    }
    f->deflateAtivo = 1;
    return 0;
}

// The sample's deflation, kept as the start of the stream. 1 when it gains,
// 0 when the file is to be stored, -1 when deflate fails.
int DeflacionarAmostra(FonteMembro *f) {
    if (IniciarDeflate(f) != 0) return -1;
    z_stream *z = &f->area->z;
    z->next_in = f->area->bloco;
    z->avail_in = (uInt)f->tamBloco;
    z->next_out = f->area->pendente;
    z->avail_out = TamPendente - TamCabecalhoPkware;
    int r = deflate(z, f->fimArquivo ? Z_FINISH : Z_NO_FLUSH);
    if (r != Z_OK && r != Z_STREAM_END && r != Z_BUF_ERROR) return -1;
    f->tamPendente = (size_t)z->total_out;
    uLong tamanhoAmostra = z->total_out;
    // A stream that outgrows that room gains nothing.
    int cabe = f->fimArquivo ? r == Z_STREAM_END : z->avail_in == 0;
    if (!cabe) {
        tamanhoAmostra = f->tamBloco;
    } else if (f->fimArquivo) {
        f->deflateAtivo = 0;
    } else {
        // The sample's size as a whole stream, from a copy finished aside.
        z_stream copia;
        unsigned char resto[16 * 1024];
        if (deflateCopy(&copia, z) != Z_OK) return -1;
        do {
            copia.next_out = resto;
            copia.avail_out = sizeof resto;
            r = deflate(&copia, Z_FINISH);
        } while (r == Z_OK);
        tamanhoAmostra = copia.total_out;
        deflateEnd(&copia);
        if (r != Z_STREAM_END) return -1;
    }
    if (cabe && (f->tamBloco < MinimoAmostraMembro || tamanhoAmostra < f->tamBloco)) return 1;
    f->deflateAtivo = 0;
    f->tamPendente = 0;
    return 0;
}

int Abrir(FonteMembro *f) {
    Fechar(f);
    f->tamBloco = f->posBloco = f->tamPendente = f->posPendente = 0;
    f->fimArquivo = f->fimDados = f->conferir = f->concluida = 0;
    f->lidos = f->entregues = 0;
    f->crc = (uint32_t)crc32(0, Z_NULL, 0);

    if (!f->compartilhada->emUso) {
        f->area = f->compartilhada;
    } else if (!(f->area = CriarAreaMembros())) {
        return Falhar(f, ZIP_ER_MEMORY, 0);
    }
    f->area->emUso = 1;
    f->descritor = AbrirDescritorLeitura(f->caminho);
    if (f->descritor < 0) return Falhar(f, ZIP_ER_OPEN, errno);
    int pasta = 0;
    if (EstadoDescritor(f->descritor, nullptr, &f->modificacao, &f->modo, &pasta) != 0)
        return Falhar(f, ZIP_ER_READ, errno);
    if (pasta) return Falhar(f, ZIP_ER_OPEN, EISDIR);
    f->estadoConhecido = 1;

    unsigned char *bloco = f->area->bloco, *pendente = f->area->pendente;
    int32_t n = LerBloco(f, bloco);
    if (n < 0) return Falhar(f, ZIP_ER_READ, errno);
    f->tamBloco = (size_t)n;
    f->fimArquivo = n < TamAmostraMembro;
    f->crc = (uint32_t)crc32(f->crc, bloco, (uInt)n);
    f->lidos = (uint64_t)n;
    if (f->cifrar && !f->fimArquivo && LerParaConferencia(f) != 0) return -1;

    int deflacionar = 0;
    if (!f->armazenar) {
        deflacionar = DeflacionarAmostra(f);
        if (deflacionar < 0) return Falhar(f, ZIP_ER_ZLIB, 0);
    }
    f->metodo = deflacionar ? ZIP_CM_DEFLATE : ZIP_CM_STORE;

    if (f->cifrar) {
        // The header goes in front of what is pending: the sample's stream,
        // or nothing (a stored block goes out from the block itself).
        unsigned char cabecalho[TamCabecalhoPkware];
        if (BytesAleatorios(cabecalho, TamCabecalhoPkware - 1) != 0)
            return Falhar(f, ZIP_ER_INTERNAL, errno);
        uint32_t crcTotal = f->conferir ? f->crcConferencia : f->crc;
        cabecalho[TamCabecalhoPkware - 1] = (unsigned char)(crcTotal >> 24);
        memmove(pendente + TamCabecalhoPkware, pendente, f->tamPendente);
        memcpy(pendente, cabecalho, TamCabecalhoPkware);
        f->tamPendente += TamCabecalhoPkware;
        f->chaves = f->chavesSenha;
        CifrarPkware(&f->chaves, pendente, f->tamPendente);
        if (!deflacionar) CifrarPkware(&f->chaves, bloco, f->tamBloco);
        memset(cabecalho, 0, sizeof cabecalho);
    }
    return 0;
}

// The next block of the file into the block: its bytes counted in the CRC.
int LerProximoBloco(FonteMembro *f) {
    int32_t n = LerBloco(f, f->area->bloco);
    if (n < 0) return Falhar(f, ZIP_ER_READ, errno);
    f->tamBloco = (size_t)n;
    f->posBloco = 0;
    f->fimArquivo = n < TamAmostraMembro;
    f->crc = (uint32_t)crc32(f->crc, f->area->bloco, (uInt)n);
    f->lidos += (uint64_t)n;
    return 0;
}

// The end of the data: the file must have been what its CRC reading found.
int Concluir(FonteMembro *f) {
    if (f->conferir && (f->crc != f->crcConferencia || f->lidos != f->tamanhoConferencia))
        return Falhar(f, ZIP_ER_READ, 0);
    f->fimDados = 1;
    f->concluida = 1;
    return 0;
}

// Hands out held bytes, from *posicao up to fim, into at most livre bytes
// of destino: the number handed out.
size_t Entregar(const unsigned char *guardados, size_t fim, size_t *posicao, unsigned char *destino,
                size_t livre) {
    size_t n = fim - *posicao;
    if (n > livre) n = livre;
    memcpy(destino, guardados + *posicao, n);
    *posicao += n;
    return n;
}

zip_int64_t Ler(FonteMembro *f, unsigned char *destino, zip_uint64_t tamanho) {
    if (f->fimDados) return 0;
    if (!f->area) {
        if (zip_error_code_zip(&f->erro) == ZIP_ER_OK) zip_error_set(&f->erro, ZIP_ER_INTERNAL, 0);
        return -1;
    }
    if (tamanho > INT32_MAX) tamanho = INT32_MAX;
    AreaMembros *a = f->area;
    z_stream *z = &a->z;
    size_t feitos = 0;
    while (feitos < tamanho && !f->fimDados) {
        size_t livre = (size_t)tamanho - feitos;
        if (f->posPendente < f->tamPendente) {
            feitos += Entregar(a->pendente, f->tamPendente, &f->posPendente, destino + feitos, livre);
        } else if (f->metodo == ZIP_CM_STORE) {
            if (f->posBloco < f->tamBloco) {
                feitos += Entregar(a->bloco, f->tamBloco, &f->posBloco, destino + feitos, livre);
            } else if (f->fimArquivo) {
                if (Concluir(f) != 0) return -1;
            } else {
                if (LerProximoBloco(f) != 0) return -1;
                if (f->cifrar) CifrarPkware(&f->chaves, a->bloco, f->tamBloco);
            }
        } else if (!f->deflateAtivo) {
            if (Concluir(f) != 0) return -1;
        } else {
            if (z->avail_in == 0 && !f->fimArquivo) {
                if (LerProximoBloco(f) != 0) return -1;
                z->next_in = a->bloco;
                z->avail_in = (uInt)f->tamBloco;
            }
            z->next_out = destino + feitos;
            z->avail_out = (uInt)livre;
            int r = deflate(z, f->fimArquivo ? Z_FINISH : Z_NO_FLUSH);
            if (r != Z_OK && r != Z_STREAM_END && r != Z_BUF_ERROR) return Falhar(f, ZIP_ER_ZLIB, r);
            size_t n = livre - z->avail_out;
            if (f->cifrar) CifrarPkware(&f->chaves, destino + feitos, n);
            feitos += n;
            if (r == Z_STREAM_END) f->deflateAtivo = 0;
        }
    }
    f->entregues += feitos;
    return (zip_int64_t)feitos;
}

}  // namespace
