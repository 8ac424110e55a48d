// Archive passes on libzip: the archive is opened where it starts inside the
// file (after whatever precedes it), read-only, and walked member by member.
#include "zip/zip_read.h"

#include <errno.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <zip.h>

#include "common/text.h"
#include "platform/clock.h"
#include "platform/code_page.h"
#include "zip/zip_append.h"
#include "zip/zip_pkware_read.h"
#include "zip/zip_read_ahead.h"
#include "platform/file_status.h"
#include "platform/descriptor_files.h"
#include "platform/file_replace.h"
#include "platform/paths.h"

namespace {

// Opens an archive that may start partway into a file, then tests, lists, outputs or extracts its
// members, or unpacks one into memory. The entry points share an ArquivoZip, which holds the
// libzip handle, the descriptor beneath it and the password, and must be closed after a successful
// opening. Each pass walks the members by index, takes the name from NomeDoMembro, filters it with
// Incluido and, where data is needed, streams it through PassarMembro to a destination callback.
// Member results are gathered in an Apuracao, which ResultadoMembros reduces to one code for the
// pass.
enum {
    TamanhoBloco = 64 * 1024,
    TamanhoNome = 4096,
    // Eighty bytes of password and the terminator.
    TamanhoSenha = 81,
    LimiteMemoria = 0x7FFFFFFE  // a member in memory must fit the callers' 32-bit sizes
};

struct ArquivoZip {
    zip_t *za;
    int descritor;  // the file libzip reads the archive from
    USERFUNCTIONS *funcoes;
    // Set once the question has come up, even when no password was given, so that later members do
    // not raise it again.
    int senhaPedida;
    // Stays an empty string until the callback supplies a password; LerMembroPkware declines a
    // member while it is empty.
    char senha[TamanhoSenha];
};

int AbrirArquivoZip(const char *arquivo, int64_t inicio, ArquivoZip *az);
void FecharArquivoZip(ArquivoZip *az);
int CodigoDoErroZip(int erro, int abrindo);
int NomeDoMembro(zip_t *za, zip_uint64_t i, char *saida, int tamanho);
const char *NomeBase(const char *nome);
int Incluido(const char *nome, int ifnc, char **ifnv, char *achados);
void PrepararSenha(ArquivoZip *az, zip_uint64_t i, const char *nome);
void Imprimir(USERFUNCTIONS *f, const char *formato, ...) __attribute__((format(printf, 2, 3)));
void AvisarBytesIniciais(USERFUNCTIONS *f, const DCL *opcoes);
int PassarMembro(ArquivoZip *az, zip_uint64_t i, const char *nome,
                 int (*destino)(void *, char *, size_t), void *contexto, char *bloco,
                 const char **textoErro);
int CodigoLeituraPkware(ArquivoZip *az, const LeituraPkware *lp, const char **textoErro);
// Context for EscolherTestado and IniciarTestado. It lives on the stack of PassoTeste and has to
// outlast the read-ahead object that calls them.
struct EscolhaTeste {
    ArquivoZip *az;
    int ifnc;
    char **ifnv;
};
int EscolherTestado(void *contexto, zip_uint64_t j);
int IniciarTestado(void *contexto, zip_uint64_t j, int ordem, DestinoMembro *destino,
                   void **contextoDestino);
int PassoTeste(ArquivoZip *az, const DCL *opcoes, int ifnc, char **ifnv, char *achados);
int PassoListagem(ArquivoZip *az, int ifnc, char **ifnv, char *achados);
// The worst code among the members in pior, leaving out wrong passwords and unsupported methods,
// which are counted apart because their effect depends on how many members they hit.
struct Apuracao {
    int pior, membros, senhaErrada, naoSuportados;
};
void Apurar(Apuracao *a, int codigo);
int PassoSaida(ArquivoZip *az, int ifnc, char **ifnv, char *achados);
int PassoExtracao(ArquivoZip *az, const DCL *opcoes, int ifnc, char **ifnv, char *achados);
int ResultadoMembros(const Apuracao *a, int vazioPermitido);

// A caller's area that a member fills; past its room the bytes are only
// counted, up to the block that outgrew it.
struct AreaMembro {
    // Null when the caller wants just the size: sala is then ignored and the bytes are counted
    // without being copied.
    char *area;
    uint64_t sala;
    uint64_t recebidos;
};
enum { MembroExcedeArea = -1 };  // stops a member that outgrew its area
int GuardarNaArea(void *contexto, char *bytes, size_t n);

}  // namespace

int Wiz_SingleEntryUnzip(int ifnc, char **ifnv, int xfnc, char **xfnv, DCL *opcoes,
                         USERFUNCTIONS *funcoes) {
    (void)xfnv;
    // Exclude names are not supported, so a call that passes some is refused rather than run as if
    // they were absent.
    if (!opcoes || !funcoes || !funcoes->print || !opcoes->lpszZipFN || xfnc != 0 || ifnc < 0 ||
        (ifnc > 0 && !ifnv) || opcoes->InicioArquivo < 0)
        return PK_PARAM;
    // Extraction is what happens when no mode flag is set, and it is the mode that needs a folder.
    if (!opcoes->ntflag && !opcoes->nvflag && !opcoes->ncflag && !opcoes->lpszExtractDir)
        return PK_PARAM;

    ArquivoZip az;
    int resultado = AbrirArquivoZip(opcoes->lpszZipFN, opcoes->InicioArquivo, &az);
    if (resultado != PK_OK) {
        if (opcoes->fQuiet < 2 && !opcoes->ncflag)
            Imprimir(funcoes, "error:  cannot read the archive of %s (%d)\n", opcoes->lpszZipFN, resultado);
        return resultado;
    }
    // Has to follow the opening, since AbrirArquivoZip zeroes the whole structure.
    az.funcoes = funcoes;
    AvisarBytesIniciais(funcoes, opcoes);

    // One mark per include name, set by Incluido when the name selects a member. Without include
    // names the pointer stays null, which is not a memory failure.
    char *achados = ifnc > 0 ? (char *)calloc((size_t)ifnc, 1) : nullptr;
    if (ifnc > 0 && !achados) {
        FecharArquivoZip(&az);
        return PK_MEM;
    }
    // With several mode flags set the first in this chain wins: test, then listing, then output.
    if (opcoes->ntflag)
        resultado = PassoTeste(&az, opcoes, ifnc, ifnv, achados);
    else if (opcoes->nvflag)
        resultado = PassoListagem(&az, ifnc, ifnv, achados);
    else if (opcoes->ncflag)
        resultado = PassoSaida(&az, ifnc, ifnv, achados);
    else
        resultado = PassoExtracao(&az, opcoes, ifnc, ifnv, achados);

    // An include name that selected nothing.
    for (int k = 0; k < ifnc && resultado <= PK_WARN; k++)
        if (!achados[k]) resultado = PK_FIND;
    free(achados);
    FecharArquivoZip(&az);
    // Bytes in front of the archive turn a plain success into a warning; a result that is already
    // worse is kept.
    if (resultado == PK_OK && opcoes->InicioArquivo > 0) resultado = PK_WARN;
    return resultado;
}

// Unpacks the first member that membro selects. Returns 1 with the bytes in saida, 0 when the
// archive, the member or memory fails, and 3 when the callbacks or saida are missing. The buffer
// then belongs to the caller, who releases it with LiberarBufferUnzip.
int Wiz_UnzipToMemory(const char *arquivo, int64_t inicio, const char *membro,
                      USERFUNCTIONS *funcoes, UzpBuffer *saida, size_t limite) {
    if (saida) {
        // Cleared before the argument checks, so a failed call leaves an empty buffer that can
        // still be handed to LiberarBufferUnzip.
        saida->strlength = 0;
        saida->strptr = nullptr;
    }
    if (!funcoes || !funcoes->print || !funcoes->password || !saida) return 3;
    if (!arquivo || !membro || !*membro || inicio < 0) return 0;

    // Keeps limite + 1 and the later doubling of capacidade from wrapping even where size_t has 32
    // bits.
    if (limite > (size_t)LimiteMemoria) limite = (size_t)LimiteMemoria;
    ArquivoZip az;
    if (AbrirArquivoZip(arquivo, inicio, &az) != PK_OK) return 0;
    az.funcoes = funcoes;

    char nome[TamanhoNome];
    // A negative count, libzip's sign of failure, makes the loop below run zero times and the call
    // return 0.
    zip_int64_t quantidade = zip_get_num_entries(az.za, 0);
    char *dados = nullptr;
    size_t tamanho = 0;
    int unpacked = 0;
    for (zip_int64_t i = 0; i < quantidade && !unpacked; i++) {
        if (NomeDoMembro(az.za, (zip_uint64_t)i, nome, sizeof nome) != 0) continue;
        char *lista[1] = {(char *)membro};
        if (!Incluido(nome, 1, lista, nullptr)) continue;
        PrepararSenha(&az, (zip_uint64_t)i, nome);
        zip_file_t *zf = zip_fopen_index(az.za, (zip_uint64_t)i, 0);
        if (!zf) break;
        // The buffer grows with the bytes actually unpacked, never from the
        // size the archive claims.
        size_t capacidade = 0;
        int falhou = 0;
        for (;;) {
            if (capacidade - tamanho < TamanhoBloco) {
                size_t nova = capacidade ? capacidade * 2 : TamanhoBloco * 2;
                if (nova > limite + 1) nova = limite + 1;
                if (nova <= capacidade || nova - tamanho < 2) {
                    falhou = 1;
                    break;
                }
                // Held in a second pointer because a failed realloc leaves the old block
                // allocated; dados still points to it and is freed at the end.
                char *maior = (char *)realloc(dados, nova);
                if (!maior) {
                    falhou = 1;
                    break;
                }
                dados = maior;
                capacidade = nova;
            }
            // One byte is held back for the terminator written after the loop. With 131072 bytes
            // allocated and none used, 131071 are free and the read is then cut to 65536.
            size_t espaco = capacidade - tamanho - 1;
            if (espaco > TamanhoBloco) espaco = TamanhoBloco;
            zip_int64_t n = zip_fread(zf, dados + tamanho, espaco);
            if (n < 0) {
                falhou = 1;
                break;
            }
            if (n == 0) break;
            tamanho += (size_t)n;
        }
        // The close comes before the verdict, so the member's handle is released on the failing
        // paths too.
        if (zip_fclose(zf) != 0) falhou = 1;
        // The first selected member decides the outcome: when it fails or is empty, later members
        // of the same name are not tried and the call returns 0.
        if (falhou || tamanho == 0) break;
        unpacked = 1;
    }
    FecharArquivoZip(&az);
    if (!unpacked) {
        free(dados);
        return 0;
    }
    // The terminator lets text members be used as C strings; it is not counted in strlength, and
    // the data may contain zero bytes of its own.
    dados[tamanho] = '\0';
    saida->strptr = dados;
    saida->strlength = (unsigned long)tamanho;
    return 1;
}

// Resets the fields after freeing, so a second call on the same buffer does nothing.
void LiberarBufferUnzip(UzpBuffer *buffer) {
    if (!buffer) return;
    free(buffer->strptr);
    buffer->strptr = nullptr;
    buffer->strlength = 0;
}

// Unpacks the first member that membro selects into the caller's area. Returns 1 when it came out
// whole, 2 when it did not fit, 0 on failure and 3 for missing callbacks or tamanho. After 0 or 2
// the area may already hold the member's first blocks.
int Wiz_UnzipToArea(const char *arquivo, int64_t inicio, const char *membro,
                    USERFUNCTIONS *funcoes, char *area, uint64_t sala, uint64_t *tamanho) {
    if (tamanho) *tamanho = 0;
    if (!funcoes || !funcoes->print || !funcoes->password || !tamanho) return 3;
    if (!arquivo || !membro || !*membro || inicio < 0) return 0;

    ArquivoZip az;
    if (AbrirArquivoZip(arquivo, inicio, &az) != PK_OK) return 0;
    az.funcoes = funcoes;
    char *bloco = (char *)malloc(TamanhoBloco);
    int resultado = 0;
    char nome[TamanhoNome];
    zip_int64_t quantidade = zip_get_num_entries(az.za, 0);
    // A failed malloc of bloco is caught by the loop condition, which leaves the result at 0.
    for (zip_int64_t i = 0; bloco && i < quantidade; i++) {
        if (NomeDoMembro(az.za, (zip_uint64_t)i, nome, sizeof nome) != 0) continue;
        if (!NomeSelecionado(nome, membro)) continue;
        AreaMembro destino = {area, sala, 0};
        const char *texto;
        int codigo = PassarMembro(&az, (zip_uint64_t)i, nome, GuardarNaArea, &destino, bloco, &texto);
        if (codigo == PK_OK) {
            *tamanho = destino.recebidos;
            resultado = 1;
        } else if (codigo == MembroExcedeArea) {
            zip_stat_t st;
            zip_stat_init(&st);
            // The size in the archive is just a claim, so the larger of it and the bytes really
            // received is reported. With 65536 bytes received and 200000 recorded the caller is
            // told 200000; with no recorded size, 65536, which may be less than the whole member.
            uint64_t registrado = zip_stat_index(az.za, (zip_uint64_t)i, 0, &st) == 0 &&
                                          (st.valid & ZIP_STAT_SIZE)
                                      ? st.size
                                      : 0;
            *tamanho = registrado > destino.recebidos ? registrado : destino.recebidos;
            resultado = 2;
        }
        // Reached after the first selected member whatever its result, so duplicates of the name
        // are not looked at.
        break;
    }
    free(bloco);
    FecharArquivoZip(&az);
    return resultado;
}

// The stored name matches whole or by its last component alone. The comparison is byte for byte,
// so case matters: "A.TXT" does not select "a.txt".
int NomeSelecionado(const char *armazenado, const char *pedido) {
    return strcmp(armazenado, pedido) == 0 ||
           strcmp(NomeBaseCaminho(NomeBase(armazenado)), pedido) == 0;
}

// Reduces a stored name to its last component: "docs/../a.txt" becomes "a.txt". An empty
// component, as in "docs/", the names "." and "..", a drive prefix such as "C:x" and a name that
// does not fit with its terminator give -1, with saida empty.
int NomeExtracaoSeguro(const char *nome, char *saida, int tamanho) {
    if (!nome || !saida || tamanho < 1) return -1;
    saida[0] = '\0';
    const char *base = NomeBase(nome);
    size_t n = strlen(base);
    if (n == 0 || strcmp(base, ".") == 0 || strcmp(base, "..") == 0) return -1;
    if (n >= 2 && base[1] == ':' &&
        ((base[0] >= 'A' && base[0] <= 'Z') || (base[0] >= 'a' && base[0] <= 'z')))
        return -1;
    if (n >= (size_t)tamanho) return -1;
    memcpy(saida, base, n + 1);
    return 0;
}

namespace {

// The archive is read through a descriptor of the library's own, handed to
// libzip as a source of bytes: a failure inside libzip leaves no file open.
int AbrirArquivoZip(const char *arquivo, int64_t inicio, ArquivoZip *az) {
    // Zeroing sets descritor to 0, which is a valid descriptor, so it must be assigned before
    // FecharArquivoZip can run on this structure.
    memset(az, 0, sizeof *az);
    az->descritor = AbrirDescritorLeitura(arquivo);
    if (az->descritor < 0) return PK_NOZIP;
    int64_t tamanho = 0, modificacao = 0;
    int pasta = 0;
    if (EstadoDescritor(az->descritor, &tamanho, &modificacao, nullptr, &pasta) != 0 || pasta ||
        inicio > tamanho) {
        FecharArquivoZip(az);
        return PK_NOZIP;
    }
    zip_error_t erro;
    zip_error_init(&erro);
    // The source covers just the part from inicio on: in a file of 1000 bytes with inicio 200,
    // libzip sees an archive of 800 bytes.
    ZipOrigem origem = {az->descritor, inicio, tamanho - inicio, modificacao, -1};
    zip_source_t *fonte = CriarFonteOrigem(&origem, &erro);
    if (fonte) {
        az->za = zip_open_from_source(fonte, ZIP_RDONLY | ZIP_CHECKCONS, &erro);
        // A successful open takes ownership of the source; a failed one leaves it with the caller,
        // who must free it here.
        if (!az->za) zip_source_free(fonte);
    }
    // Covers a failed source as well as a failed open, since both report through erro. It must be
    // read before zip_error_fini.
    int codigo = az->za ? PK_OK : CodigoDoErroZip(zip_error_code_zip(&erro), 1);
    zip_error_fini(&erro);
    if (codigo != PK_OK) FecharArquivoZip(az);
    return codigo;
}

void FecharArquivoZip(ArquivoZip *az) {
    // The archive goes first because its source reads through the descriptor closed below.
    // Discarding releases the handle without trying to write changes. Both fields are then reset,
    // so closing twice does no harm.
    if (az->za) zip_discard(az->za);
    az->za = nullptr;
    if (az->descritor >= 0) FecharDescritor(az->descritor);
    az->descritor = -1;
    memset(az->senha, 0, sizeof az->senha);
}

// The result code of a failed libzip call from its error. A call that failed
// without setting its error still failed.
int CodigoDoErroZip(int erro, int abrindo) {
    switch (erro) {
    case ZIP_ER_MEMORY: return abrindo ? PK_MEM : PK_MEM3;
    case ZIP_ER_NOPASSWD:
    case ZIP_ER_WRONGPASSWD: return IZ_BADPWD;
    case ZIP_ER_COMPNOTSUPP:
    case ZIP_ER_ENCRNOTSUPP: return IZ_UNSUP;
    case ZIP_ER_EOF: return PK_EOF;
    case ZIP_ER_NOZIP:
    case ZIP_ER_OPEN:
    case ZIP_ER_NOENT: return PK_NOZIP;
    case ZIP_ER_INCONS:
    case ZIP_ER_MULTIDISK: return abrindo ? PK_BADERR : PK_ERR;
    // Damaged data ends here too, such as ZIP_ER_CRC and ZIP_ER_ZLIB, along with ZIP_ER_OK from a
    // call that set no error.
    default: return abrindo ? PK_BADERR : PK_ERR;
    }
}

// Names as stored; a name flagged as UTF-8 comes back in Windows-1252 when
// every character has a place there.
int NomeDoMembro(zip_t *za, zip_uint64_t i, char *saida, int tamanho) {
    const char *bruto = zip_get_name(za, i, ZIP_FL_ENC_RAW);
    if (!bruto) return -1;
    size_t n = strlen(bruto);
    // Longer names are refused rather than cut, since a shortened name could match or overwrite a
    // different one.
    if (n >= (size_t)tamanho) return -1;
    int alto = 0;
    // Pure ASCII reads the same in CP437, UTF-8 and Windows-1252, so just names with a high byte
    // need the test below.
    for (size_t k = 0; k < n; k++)
        if ((unsigned char)bruto[k] >= 0x80) alto = 1;
    if (alto) {
        // Read strictly, an unflagged name is converted from CP437 and so
        // changes; a name flagged as UTF-8 comes back unchanged.
        const char *estrito = zip_get_name(za, i, ZIP_FL_ENC_STRICT);
        // For an unflagged name, byte 82 hex is é in CP437 and comes back as the two bytes C3 A9,
        // so the strings differ. A flagged name already holds C3 A9, compares equal and becomes
        // the single byte E9. When the conversion fails, the stored bytes are used.
        if (estrito && strcmp(estrito, bruto) == 0 &&
            Utf8ParaCp1252(bruto, saida, (size_t)tamanho) == 0)
            return 0;
    }
    memcpy(saida, bruto, n + 1);
    return 0;
}

const char *NomeBase(const char *nome) {
    // Both separators count, since archives made on Windows may carry backslashes although the
    // format prescribes "/".
    const char *barra = UltimoSeparador(nome, "/\\");
    return barra ? barra + 1 : nome;
}

// No include names means that all members are selected. The loop goes on after a match so that
// each include name that fits gets its mark; stopping early would make a repeated name look as if
// it had found nothing. A null achados asks for the answer alone.
int Incluido(const char *nome, int ifnc, char **ifnv, char *achados) {
    if (ifnc == 0) return 1;
    int incluido = 0;
    for (int k = 0; k < ifnc; k++) {
        if (!ifnv[k]) continue;
        if (NomeSelecionado(nome, ifnv[k])) {
            if (achados) achados[k] = 1;
            incluido = 1;
        }
    }
    return incluido;
}

// Asks the caller for the password the first time an encrypted member
// comes; a member that then cannot be decrypted fails as having a wrong one.
void PrepararSenha(ArquivoZip *az, zip_uint64_t i, const char *nome) {
    if (az->senhaPedida) return;
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(az->za, i, 0, &st) != 0) return;
    if (!(st.valid & ZIP_STAT_ENCRYPTION_METHOD) || st.encryption_method == ZIP_EM_NONE) return;
    // Set before the callback runs, so a refusal also counts as the one question asked for this
    // archive.
    az->senhaPedida = 1;
    if (!az->funcoes->password) return;
    char resposta[TamanhoSenha];
    memset(resposta, 0, sizeof resposta);
    if (az->funcoes->password(resposta, (int)sizeof resposta - 1, "Enter password: ", nome) != 0)
        return;
    // Guarantees a terminator even if the callback filled all the room it was offered.
    resposta[sizeof resposta - 1] = '\0';
    memcpy(az->senha, resposta, sizeof az->senha);
    memset(resposta, 0, sizeof resposta);
    // The password is kept in two places: az->senha for the decryption done by LerMembroPkware,
    // and libzip's default for the members that libzip opens itself.
    zip_set_default_password(az->za, az->senha);
}

void Imprimir(USERFUNCTIONS *f, const char *formato, ...) {
    char texto[TamanhoNome + 256];
    va_list argumentos;
    va_start(argumentos, formato);
    FormatarMensagemLista(texto, (int)sizeof texto, formato, argumentos);
    va_end(argumentos);
    f->print(texto, (unsigned long)strlen(texto));
}

}  // namespace

namespace {

void AvisarBytesIniciais(USERFUNCTIONS *f, const DCL *opcoes) {
    if (opcoes->InicioArquivo <= 0) return;
    Imprimir(f,
             "warning [%s]:  %lld extra bytes at beginning or within zipfile\n"
             "  (attempting to process anyway)\n",
             opcoes->lpszZipFN, (long long)opcoes->InicioArquivo);
}

// Reads member i to its end (where its CRC is checked), handing each block
// to destino when one is given; the member's result code.
int PassarMembro(ArquivoZip *az, zip_uint64_t i, const char *nome,
                 int (*destino)(void *, char *, size_t), void *contexto, char *bloco,
                 const char **textoErro) {
    *textoErro = "";
    // Must come before the read, which takes the password from az->senha.
    PrepararSenha(az, i, nome);
    // Traditionally encrypted members are decrypted by the adapter itself,
    // with the same checks and result codes.
    LeituraPkware lp;
    // A return of -1 means the member is of another kind or there is no password. It then goes to
    // libzip below, which reports a missing password as an error of its own.
    if (LerMembroPkware(az->za, i, az->senha, bloco, TamanhoBloco, destino, contexto, &lp) == 0)
        return CodigoLeituraPkware(az, &lp, textoErro);
    zip_file_t *zf = zip_fopen_index(az->za, i, 0);
    if (!zf) {
        zip_error_t *erro = zip_get_error(az->za);
        *textoErro = zip_error_strerror(erro);
        int codigo = CodigoDoErroZip(zip_error_code_zip(erro), 0);
        zip_error_clear(az->za);
        return codigo;
    }
    int codigo = PK_OK;
    for (;;) {
        zip_int64_t n = zip_fread(zf, bloco, TamanhoBloco);
        if (n < 0) {
            zip_error_t *erro = zip_file_get_error(zf);
            codigo = CodigoDoErroZip(zip_error_code_zip(erro), 0);
            *textoErro = "error reading the member";
            break;
        }
        if (n == 0) break;
        // Without a destination the member is still read to its end, which is what checks it.
        if (destino) {
            // The callback's own code becomes the member's result and stops the reading. This is
            // how MembroExcedeArea gets back to Wiz_UnzipToArea.
            codigo = destino(contexto, bloco, (size_t)n);
            if (codigo != PK_OK) {
                *textoErro = "error writing the member";
                break;
            }
        }
    }
    zip_fclose(zf);
    return codigo;
}

// The result code and text of a member read by the adapter's decryption.
int CodigoLeituraPkware(ArquivoZip *az, const LeituraPkware *lp, const char **textoErro) {
    if (lp->erroAbertura) {
        zip_error_t *erro = zip_get_error(az->za);
        *textoErro = zip_error_strerror(erro);
        int codigo = CodigoDoErroZip(lp->erroAbertura, 0);
        zip_error_clear(az->za);
        return codigo;
    }
    // Tested before erroLeitura because both can be set: a failed inflation still hands over the
    // bytes it had, and the destination may refuse those.
    if (lp->erroDestino) {
        *textoErro = "error writing the member";
        return lp->erroDestino;
    }
    if (lp->erroLeitura) {
        *textoErro = "error reading the member";
        return CodigoDoErroZip(lp->erroLeitura, 0);
    }
    return PK_OK;
}

// Wrong passwords and unsupported methods do not touch pior; ResultadoMembros weighs them against
// the number of members.
void Apurar(Apuracao *a, int codigo) {
    a->membros++;
    if (codigo == IZ_BADPWD)
        a->senhaErrada++;
    else if (codigo == IZ_UNSUP)
        a->naoSuportados++;
    else if (codigo > a->pior)
        a->pior = codigo;
}

// With three members and one wrong password the result is at least PK_ERR; with all three wrong it
// is IZ_BADPWD. A mix of wrong passwords and unsupported methods also gives PK_ERR or worse,
// because neither count reaches the total.
int ResultadoMembros(const Apuracao *a, int vazioPermitido) {
    if (a->membros == 0) return vazioPermitido ? PK_WARN : PK_FIND;
    if (a->senhaErrada == a->membros) return IZ_BADPWD;
    if (a->naoSuportados == a->membros) return IZ_UNSUP;
    if ((a->senhaErrada || a->naoSuportados) && a->pior < PK_ERR) return PK_ERR;
    return a->pior;
}

// The members are announced one by one in archive order, and unpacked
// ahead, several at once.
int PassoTeste(ArquivoZip *az, const DCL *opcoes, int ifnc, char **ifnv, char *achados) {
    char *bloco = (char *)malloc(TamanhoBloco);
    if (!bloco) return PK_MEM;
    USERFUNCTIONS *f = az->funcoes;
    const int resumir = f->ResumirTestados != 0;
    Apuracao a = {0, 0, 0, 0};
    char nome[TamanhoNome];
    zip_int64_t quantidade = zip_get_num_entries(az->za, 0);
    // Counted as one failed member, so the final result is PK_BADERR and not that of an empty
    // archive.
    if (quantidade < 0) Apurar(&a, PK_BADERR);
    EscolhaTeste escolha = {az, ifnc, ifnv};
    ChamadasAdiantamento chamadas = {EscolherTestado, IniciarTestado, &escolha};
    // A single member has nothing to be read beside, so it takes the direct path. The choice and
    // start callbacks let the read-ahead apply the same selection and start as this loop.
    Adiantamento *adiantamento =
        quantidade > 1 ? CriarAdiantamento(az->za, (zip_uint64_t)quantidade, az->senha, resumir, &chamadas)
                       : nullptr;
    // Position among the selected members, not the index in the archive; skipped members and
    // unreadable names do not advance it.
    int ordem = 0;
    for (zip_int64_t i = 0; i < quantidade; i++) {
        if (NomeDoMembro(az->za, (zip_uint64_t)i, nome, sizeof nome) != 0) {
            Apurar(&a, PK_ERR);
            continue;
        }
        if (!Incluido(nome, ifnc, ifnv, achados)) continue;
        const char *texto = "error writing the member";
        int codigo = PK_OK;
        unsigned char digerido[16];
        const unsigned char *resumo = nullptr;
        void *contexto = nullptr;
        DesfechoAdiantado desfecho;
        // An outcome from the read-ahead carries its own start code and context, so InicioTestado
        // is not called here again. Members without one are started and read in the other branch.
        if (adiantamento && DesfechoMembro(adiantamento, (zip_uint64_t)i, &desfecho)) {
            contexto = desfecho.contextoDestino;
            codigo = desfecho.codigoInicio;
            // A refused start has no reading to judge, so its code stands.
            if (codigo == PK_OK) codigo = CodigoLeituraPkware(az, &desfecho.leitura, &texto);
            resumo = desfecho.resumo;
        } else {
            DestinoMembro destino = nullptr;
            if (f->InicioTestado) codigo = f->InicioTestado(nome, ordem, &destino, &contexto);
            if (codigo == PK_OK) {
                DestinoResumido d;
                IniciarDestinoResumido(&d, resumir, destino, contexto);
                // The wrapper is passed when there is a digest to take or a destination to feed;
                // otherwise the member is read just for its checks.
                codigo = PassarMembro(az, (zip_uint64_t)i, nome,
                                      resumir || destino ? EntregarResumido : nullptr, &d, bloco,
                                      &texto);
                if (resumir && codigo == PK_OK) resumo = FinalizarMD5(&d.md5, digerido);
                if (codigo != PK_OK && adiantamento) DevolverAdiantados(adiantamento);
            }
        }
        ordem++;
        // FimTestado thus receives a digest only together with PK_OK, never one of a partly read
        // member.
        if (!resumir || codigo != PK_OK) resumo = nullptr;
        // Called for failed members too, including those whose start failed, so the caller can
        // finish with contexto. Its return value replaces the member's code.
        if (f->FimTestado) {
            // Keeps the original error text when the member had already failed; the text changes
            // just when FimTestado itself turned a success into a failure.
            int antes = codigo;
            codigo = f->FimTestado(nome, codigo, resumo, contexto);
            if (codigo != PK_OK && antes == PK_OK) texto = "error writing the member";
        }
        Apurar(&a, codigo);
        if (opcoes->fQuiet < 2) {
            if (codigo == PK_OK)
                Imprimir(f, "    testing: %-22s   OK\n", nome);
            else
                Imprimir(f, "    testing: %-22s   error:  %s\n", nome, texto);
        }
    }
    LiberarAdiantamento(adiantamento);
    free(bloco);
    // Finding no members is a warning when the whole archive was asked for, and PK_FIND when
    // include names were given.
    int resultado = ResultadoMembros(&a, ifnc == 0);
    if (opcoes->fQuiet < 1 && resultado <= PK_WARN && a.membros > 0)
        Imprimir(f, "No errors detected in compressed data of %s.\n", opcoes->lpszZipFN);
    return resultado;
}

// A member the test pass will reach: named, and selected by the include
// names. Its password is prepared before it is opened ahead.
int EscolherTestado(void *contexto, zip_uint64_t j) {
    EscolhaTeste *e = (EscolhaTeste *)contexto;
    char nome[TamanhoNome];
    if (NomeDoMembro(e->az->za, j, nome, sizeof nome) != 0) return 0;
    // Marks no include name as found; the test loop does that when it reaches the member.
    if (!Incluido(nome, e->ifnc, e->ifnv, nullptr)) return 0;
    PrepararSenha(e->az, j, nome);
    return 1;
}

// A member opened ahead starts as the pass starts its own.
int IniciarTestado(void *contexto, zip_uint64_t j, int ordem, DestinoMembro *destino,
                   void **contextoDestino) {
    EscolhaTeste *e = (EscolhaTeste *)contexto;
    USERFUNCTIONS *f = e->az->funcoes;
    if (!f->InicioTestado) return PK_OK;
    char nome[TamanhoNome];
    if (NomeDoMembro(e->az->za, j, nome, sizeof nome) != 0) return PK_ERR;
    return f->InicioTestado(nome, ordem, destino, contextoDestino);
}

// Returns saida so that the call can stand inside an argument list. An unknown method is padded to
// three digits: 9 gives "Unk:009".
const char *TextoMetodo(zip_uint16_t metodo, char *saida, size_t tamanho) {
    if (metodo == ZIP_CM_STORE)
        snprintf(saida, tamanho, "Stored");
    else if (metodo == ZIP_CM_DEFLATE)
        snprintf(saida, tamanho, "Defl:N");
    else
        snprintf(saida, tamanho, "Unk:%03u", (unsigned)metodo);
    return saida;
}

int PassoListagem(ArquivoZip *az, int ifnc, char **ifnv, char *achados) {
    char nome[TamanhoNome];
    int membros = 0;
    // The totals belong to the caller's structure, so they are reset for each listing and remain
    // there for the caller to read afterwards.
    az->funcoes->TotalSize = 0;
    az->funcoes->TotalSizeComp = 0;
    az->funcoes->NumMembers = 0;
    zip_int64_t quantidade = zip_get_num_entries(az->za, 0);
    if (quantidade < 0) return PK_BADERR;
    for (zip_int64_t i = 0; i < quantidade; i++) {
        // Unlike the other passes, a listing ends at the first member it cannot describe; totals
        // and messages for the members before it have already gone out.
        if (NomeDoMembro(az->za, (zip_uint64_t)i, nome, sizeof nome) != 0) return PK_ERR;
        if (!Incluido(nome, ifnc, ifnv, achados)) continue;
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(az->za, (zip_uint64_t)i, 0, &st) != 0) return PK_ERR;
        HoraLocal quando;
        HoraLocalDeInstante((st.valid & ZIP_STAT_MTIME) ? st.mtime : 0, &quando);
        unsigned taxa = 0;
        // The rate is the saving in tenths of a percent: 1000 bytes packed into 250 give 1000 -
        // 250 = 750, or 75.0%. An empty member, or one that grew, such as a stored one with its
        // 12-byte encryption header, shows 0 instead of dividing by zero or wrapping below zero.
        if (st.size > 0 && st.comp_size <= st.size)
            taxa = (unsigned)(1000 - (st.comp_size * 1000) / st.size);
        char metodo[16];
        int cifrado = (st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE;
        if (az->funcoes->SendApplicationMessage)
            az->funcoes->SendApplicationMessage(
                st.size, st.comp_size, taxa, (unsigned)quando.mes, (unsigned)quando.dia,
                (unsigned)quando.ano, (unsigned)quando.hora, (unsigned)quando.minuto,
                ' ', nome, TextoMetodo(st.comp_method, metodo, sizeof metodo), st.crc,
                cifrado ? 'E' : ' ');
        az->funcoes->TotalSize += st.size;
        az->funcoes->TotalSizeComp += st.comp_size;
        az->funcoes->NumMembers++;
        membros++;
    }
    // An empty archive listed without include names is a success here, while the test pass gives a
    // warning for it.
    return membros > 0 || ifnc == 0 ? PK_OK : PK_FIND;
}

int EntregarAoChamador(void *contexto, char *bytes, size_t n) {
    USERFUNCTIONS *f = (USERFUNCTIONS *)contexto;
    int tomados = f->print(bytes, (unsigned long)n);
    // A non-negative count below n means the caller could not take the block and stops the member;
    // a negative return is taken as acceptance.
    if (tomados >= 0 && (size_t)tomados < n) return PK_DISK;
    return PK_OK;
}

int PassoSaida(ArquivoZip *az, int ifnc, char **ifnv, char *achados) {
    char *bloco = (char *)malloc(TamanhoBloco);
    if (!bloco) return PK_MEM;
    Apuracao a = {0, 0, 0, 0};
    char nome[TamanhoNome];
    zip_int64_t quantidade = zip_get_num_entries(az->za, 0);
    if (quantidade < 0) Apurar(&a, PK_BADERR);
    for (zip_int64_t i = 0; i < quantidade; i++) {
        if (NomeDoMembro(az->za, (zip_uint64_t)i, nome, sizeof nome) != 0) {
            Apurar(&a, PK_ERR);
            continue;
        }
        if (!Incluido(nome, ifnc, ifnv, achados)) continue;
        const char *texto;
        // A failed member is tallied and the next one still goes out. Bytes delivered before the
        // failure cannot be taken back.
        Apurar(&a, PassarMembro(az, (zip_uint64_t)i, nome, EntregarAoChamador, az->funcoes, bloco,
                                &texto));
    }
    free(bloco);
    return ResultadoMembros(&a, ifnc == 0);
}

int GuardarNaArea(void *contexto, char *bytes, size_t n) {
    AreaMembro *a = (AreaMembro *)contexto;
    if (a->area) {
        // While the member is being read recebidos stays at or below sala, so the subtraction
        // cannot wrap. With sala 100000 and 65536 received, 34464 are left and a further full
        // block is refused uncopied.
        if (n > a->sala - a->recebidos) {
            a->recebidos += n;
            return MembroExcedeArea;
        }
        memcpy(a->area + a->recebidos, bytes, n);
    }
    a->recebidos += n;
    return PK_OK;
}

int GravarNoArquivo(void *contexto, char *bytes, size_t n) {
    return GravarStream((FILE *)contexto, bytes, n) == n ? PK_OK : PK_DISK;
}

// A stored name that ends in a separator stands for a folder, which has no data to write.
int EhPasta(const char *nome) { return TerminaEmSeparador(nome, "/\\"); }

// Every member is written under its base name inside the folder, through a
// temporary file that replaces the target only when the member came out
// whole. A member whose name is unsafe stops the pass before anything is
// written.
int PassoExtracao(ArquivoZip *az, const DCL *opcoes, int ifnc, char **ifnv, char *achados) {
    int pasta = 0;
    // The folder must already exist; this pass does not create it.
    if (EstadoArquivo(opcoes->lpszExtractDir, nullptr, nullptr, &pasta) != 0 || !pasta) {
        Imprimir(az->funcoes, "error:  extraction folder %s not found\n", opcoes->lpszExtractDir);
        return PK_PARAM;
    }
    char nome[TamanhoNome], base[TamanhoNome];
    zip_int64_t quantidade = zip_get_num_entries(az->za, 0);
    if (quantidade < 0) return PK_BADERR;
    // A first walk over all names, before the first file is created. It passes no achados, leaving
    // the marks to the second walk.
    for (zip_int64_t i = 0; i < quantidade; i++) {
        if (NomeDoMembro(az->za, (zip_uint64_t)i, nome, sizeof nome) != 0) return PK_ERR;
        if (!Incluido(nome, ifnc, ifnv, nullptr) || EhPasta(nome)) continue;
        if (NomeExtracaoSeguro(nome, base, sizeof base) != 0) {
            Imprimir(az->funcoes, "error:  member name %s refused: nothing extracted\n", nome);
            return PK_ERR;
        }
    }

    char *bloco = (char *)malloc(TamanhoBloco);
    if (!bloco) return PK_MEM;
    Apuracao a = {0, 0, 0, 0};
    char alvo[TamanhoNome * 2 + 2];
    for (zip_int64_t i = 0; i < quantidade; i++) {
        if (NomeDoMembro(az->za, (zip_uint64_t)i, nome, sizeof nome) != 0) {
            Apurar(&a, PK_ERR);
            continue;
        }
        if (!Incluido(nome, ifnc, ifnv, achados) || EhPasta(nome)) continue;
        NomeExtracaoSeguro(nome, base, sizeof base);
        // Folders inside the archive are dropped, so "a/x.txt" and "b/x.txt" share one target. The
        // second meets the file of the first and goes through the same replace question.
        snprintf(alvo, sizeof alvo, "%s\\%s", opcoes->lpszExtractDir, base);
        // With noflag set an existing file is replaced without asking. Otherwise the callback must
        // return 1; without a callback the file is kept. A member skipped here does not enter the
        // tally.
        if (!opcoes->noflag && EstadoArquivo(alvo, nullptr, nullptr, nullptr) == 0) {
            if (!az->funcoes->replace || az->funcoes->replace(alvo, (unsigned)sizeof alvo) != 1)
                continue;
        }
        // A member replaces a regular file of its name; a link, a FIFO, a
        // device or a folder there is refused and left as it is.
        ArquivoNovo novo;
        FILE *saida = nullptr;
        if (PrepararArquivoNovo(&novo, alvo, NovoSubstituir) == 0) {
            saida = AbrirStreamDescritor(novo.descritor, "wb");
            // No stream took over the descriptor, so the new file is discarded together with it.
            if (!saida) DescartarArquivoNovo(&novo);
        }
        if (!saida) {
            Apurar(&a, PK_DISK);
            continue;
        }
        const char *texto;
        int codigo = PassarMembro(az, (zip_uint64_t)i, nome, GravarNoArquivo, saida, bloco, &texto);
        // The stream's buffer has to reach the temporary file before that file takes the target's
        // place. A failed member or a failed flush skips the replacement, which leaves the old
        // target in place.
        if (codigo == PK_OK &&
            (DescarregarStream(saida) != 0 || ConcluirArquivoNovo(&novo, NovoSubstituir) != 0)) {
            codigo = PK_DISK;
            texto = "error writing the member";
        }
        FecharStream(saida);
        // The stream has just closed this descriptor; the mark keeps DescartarArquivoNovo from
        // closing it again, when the number might already belong to another file.
        novo.descritor = -1;
        DescartarArquivoNovo(&novo);
        if (codigo != PK_OK) {
            if (opcoes->fQuiet < 2)
                Imprimir(az->funcoes, "error:  %s not extracted: %s\n", nome, texto);
        }
        Apurar(&a, codigo);
    }
    free(bloco);
    return ResultadoMembros(&a, ifnc == 0);
}

}  // namespace
