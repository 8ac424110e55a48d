// Building an archive on libzip: the names checked and named, the password
// asked through the callback record, every input added as a source of its
// own that deflates (or stores) and encrypts it, and the archive written in
// one step when it is closed. An archive that exists is
// opened and added to; its members are copied as they are.
#include "zip/zip_build.h"

#include <errno.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <zip.h>

#include "common/text.h"
#include "platform/cert_openssl.h"
#include "platform/code_page.h"
#include "platform/file_status.h"
#include "platform/descriptor_files.h"
#include "platform/paths.h"
#include "zip/zip_append.h"
#include "zip/zip_build_source.h"

ZIPUSERFUNCTIONS *lpZipUserFunctions = nullptr;

namespace {

enum { TamNomeMembro = 4 * 1024, TamCaminhoEntrada = 4 * 1024 };

struct MembroNovo {
    char nome[TamNomeMembro];          // as stored (UTF-8 when it had high bytes)
    char sistema[TAM_CAMINHO_SISTEMA]; // the input file's system path
    char caminho[TamCaminhoEntrada];   // the input file's path as given
    int64_t tamanho;
    int utf8;
};

void Avisar(const ZPOPT *opcoes, const char *formato, ...) __attribute__((format(printf, 2, 3)));
int PedirSenha(const char *arquivo, char *senha);
int PrepararMembro(const ZPOPT *opcoes, const char *caminho, MembroNovo *membro);
int NomesRepetidos(const MembroNovo *membros, int quantidade);
int AbrirArquivo(const char *arquivo, const char *sistema, const ZipOrigem *origem, zip_t **za, int *novo);
int AdicionarMembro(zip_t *za, AreaMembros *area, const ZPOPT *opcoes, const MembroNovo *membro,
                    const char *senha);
int DefinirComentario(zip_t *za);
int CodigoDoErroLibzip(int erro);

}  // namespace

int ZpArchive(ZCL comando, const ZPOPT *opcoes) { return ZpArchiveOrigem(comando, opcoes, nullptr); }

int ZpArchiveOrigem(ZCL comando, const ZPOPT *opcoes, const ZipOrigem *origem) {
    if (!opcoes || !comando.lpszZipFN || !comando.lpszZipFN[0] || comando.argc < 0 ||
        (comando.argc > 0 && !comando.FNV) || opcoes->Date || comando.lpszAltFNL ||
        opcoes->fLevel < 0 || opcoes->fLevel > 9)
        return ZipErroParametros;
    if (comando.argc == 0) return ZipErroNadaFazer;
    // libzip draws the random part of its temporary file's name from
    // OpenSSL: OpenSSL is initialised, and checked, before libzip reaches it.
    if (GarantirOpenSSL() != 0) return ZipErroMemoria;

    char senha[TamRespostaSenhaZip] = "";
    if (opcoes->fEncrypt) {
        int r = PedirSenha(comando.lpszZipFN, senha);
        if (r != ZipOk) {
            Avisar(opcoes, "zip error: %s\n", TextoErroZip(r));
            return r;
        }
    }

    MembroNovo *membros = (MembroNovo *)calloc((size_t)comando.argc, sizeof(MembroNovo));
    AreaMembros *area = CriarAreaMembros();
    if (!membros || !area) {
        free(membros);
        LiberarAreaMembros(area);
        return ZipErroMemoria;
    }
    int resultado = ZipOk;
    for (int i = 0; i < comando.argc && resultado == ZipOk; i++)
        resultado = PrepararMembro(opcoes, comando.FNV[i], &membros[i]);
    if (resultado == ZipOk && NomesRepetidos(membros, comando.argc))
        resultado = ZipErroParametros;

    char sistema[TAM_CAMINHO_SISTEMA];
    zip_t *za = nullptr;
    int novo = 1;
    if (resultado == ZipOk && CaminhoSistema(comando.lpszZipFN, sistema, sizeof sistema) != 0)
        resultado = ZipErroCriacao;
    if (resultado == ZipOk) resultado = AbrirArquivo(comando.lpszZipFN, sistema, origem, &za, &novo);
    for (int i = 0; i < comando.argc && resultado == ZipOk; i++) {
        if (!opcoes->fQuiet) Avisar(opcoes, "  adding: %s\n", membros[i].nome);
        resultado = AdicionarMembro(za, area, opcoes, &membros[i], opcoes->fEncrypt ? senha : nullptr);
    }
    if (resultado == ZipOk && opcoes->fComment) resultado = DefinirComentario(za);
    if (resultado == ZipOk && zip_close(za) != 0) {
        resultado = CodigoDoErroLibzip(zip_error_code_zip(zip_get_error(za)));
        // A new archive whose file cannot be made in its folder cannot be
        // opened for writing at all.
        if (novo && resultado == ZipErroTemporario) resultado = ZipErroCriacao;
    } else if (resultado == ZipOk) {
        za = nullptr;
    }
    if (za) zip_discard(za);
    LiberarAreaMembros(area);  // after the sources that share it
    memset(senha, 0, sizeof senha);
    free(membros);
    if (resultado != ZipOk) Avisar(opcoes, "zip error: %s\n", TextoErroZip(resultado));
    return resultado;
}

int SufixoArmazenado(const char *nome) {
    if (!nome) return 0;
    size_t n = strlen(nome);
    for (const char *sufixo = SufixosArmazenados; *sufixo;) {
        size_t s = strcspn(sufixo, ":");
        if (s > 0 && n >= s && strncasecmp(nome + n - s, sufixo, s) == 0) return 1;
        sufixo += s;
        if (*sufixo == ':') sufixo++;
    }
    return 0;
}

namespace {

void Avisar(const ZPOPT *opcoes, const char *formato, ...) {
    (void)opcoes;
    if (!lpZipUserFunctions || !lpZipUserFunctions->print) return;
    char linha[TamNomeMembro + 64];
    va_list argumentos;
    va_start(argumentos, formato);
    FormatarMensagemLista(linha, (int)sizeof linha, formato, argumentos);
    va_end(argumentos);
    lpZipUserFunctions->print(linha, (unsigned long)strlen(linha));
}

// Asks for the password and for its confirmation; both answers must agree
// and must not be empty.
int PedirSenha(const char *arquivo, char *senha) {
    if (!lpZipUserFunctions || !lpZipUserFunctions->password) return ZipErroParametros;
    char confirmacao[TamRespostaSenhaZip] = "";
    if (lpZipUserFunctions->password(senha, TamRespostaSenhaZip, "Enter password: ", arquivo) != 0)
        return ZipErroInterrompido;
    senha[TamRespostaSenhaZip - 1] = '\0';
    if (lpZipUserFunctions->password(confirmacao, TamRespostaSenhaZip, "Verify password: ",
                                     arquivo) != 0)
        return ZipErroInterrompido;
    confirmacao[TamRespostaSenhaZip - 1] = '\0';
    int iguais = strcmp(senha, confirmacao) == 0;
    memset(confirmacao, 0, sizeof confirmacao);
    if (!iguais || senha[0] == '\0') return ZipErroParametros;
    return ZipOk;
}

// The input's system path and the member's name; the input must be a file
// that can be opened for reading.
int PrepararMembro(const ZPOPT *opcoes, const char *caminho, MembroNovo *membro) {
    if (!caminho || !caminho[0]) return ZipErroParametros;
    char completo[TamCaminhoEntrada];
    int absoluto = caminho[0] == '\\' || caminho[0] == '/' || (caminho[0] && caminho[1] == ':');
    const char *raiz = opcoes->szRootDir;
    int n = raiz && raiz[0] && !absoluto
                ? snprintf(completo, sizeof completo, "%s\\%s", raiz, caminho)
                : snprintf(completo, sizeof completo, "%s", caminho);
    if (n < 0 || (size_t)n >= sizeof completo) return ZipErroParametros;
    if (CaminhoSistema(completo, membro->sistema, sizeof membro->sistema) != 0)
        return ZipErroParametros;

    // The stored name: the base name, or the path without its drive and its
    // leading separators, with '/' separators.
    const char *nome = caminho;
    if (opcoes->fJunkDir) {
        nome = NomeBaseCaminho(caminho);
    } else {
        if (nome[0] && nome[1] == ':') nome += 2;
        while (*nome == '\\' || *nome == '/') nome++;
    }
    char semBarras[TamNomeMembro];
    if (strlen(nome) >= sizeof semBarras) return ZipErroParametros;
    size_t k = 0;
    for (; nome[k]; k++) semBarras[k] = nome[k] == '\\' ? '/' : nome[k];
    semBarras[k] = '\0';
    if (!semBarras[0] || semBarras[k - 1] == '/') return ZipErroAbrirEntrada;
    membro->utf8 = 0;
    for (const char *p = semBarras; *p; p++)
        if ((unsigned char)*p >= 0x80) membro->utf8 = 1;
    if (membro->utf8) {
        if (Cp1252ParaUtf8(semBarras, membro->nome, sizeof membro->nome) != 0)
            return ZipErroParametros;
    } else {
        memcpy(membro->nome, semBarras, k + 1);
    }

    int64_t tamanho = 0;
    int pasta = 0;
    if (EstadoArquivo(completo, &tamanho, nullptr, &pasta) != 0 || pasta) return ZipErroAbrirEntrada;
    memcpy(membro->caminho, completo, (size_t)n + 1);
    membro->tamanho = tamanho;
    int d = AbrirDescritorLeitura(completo);
    if (d < 0) return ZipErroAbrirEntrada;
    FecharDescritor(d);
    return ZipOk;
}

// Two inputs that would give one member name (compared as a Windows file
// system compares names, without regard to case).
int NomesRepetidos(const MembroNovo *membros, int quantidade) {
    for (int i = 0; i < quantidade; i++)
        for (int j = 0; j < i; j++)
            if (strcasecmp(membros[i].nome, membros[j].nome) == 0) return 1;
    return 0;
}

int AbrirArquivo(const char *arquivo, const char *sistema, const ZipOrigem *origem, zip_t **za, int *novo) {
    int erro = 0;
    if (origem) {
        // The old archive is read where it lies; its extension goes to the
        // output descriptor.
        *novo = 0;
        zip_error_t falha;
        zip_error_init(&falha);
        zip_source_t *fonte = CriarFonteOrigem(origem, &falha);
        if (fonte) {
            *za = zip_open_from_source(fonte, 0, &falha);
            if (!*za) zip_source_free(fonte);
        }
        erro = zip_error_code_zip(&falha);
        zip_error_fini(&falha);
    } else {
        // An empty file is no archive yet: it is written as a new one.
        int64_t tamanho = 0;
        int existe = EstadoArquivo(arquivo, &tamanho, nullptr, nullptr) == 0 && tamanho > 0;
        *novo = !existe;
        *za = zip_open(sistema, existe ? 0 : ZIP_CREATE | ZIP_TRUNCATE, &erro);
    }
    if (*za) return ZipOk;
    switch (erro) {
    case ZIP_ER_MEMORY: return ZipErroMemoria;
    case ZIP_ER_NOZIP:
    case ZIP_ER_INCONS: return ZipErroEstrutura;
    case ZIP_ER_EOF: return ZipErroFimArquivo;
    case ZIP_ER_READ:
    case ZIP_ER_SEEK: return ZipErroLeitura;
    default: return ZipErroCriacao;
    }
}

int AdicionarMembro(zip_t *za, AreaMembros *area, const ZPOPT *opcoes, const MembroNovo *membro,
                    const char *senha) {
    int armazenar = opcoes->fLevel == 0 || SufixoArmazenado(membro->nome);
    zip_source_t *fonte = CriarFonteMembro(za, area, membro->caminho, membro->tamanho, armazenar,
                                           armazenar ? 1 : opcoes->fLevel, senha);
    if (!fonte) {
        int erro = zip_error_code_zip(zip_get_error(za));
        return erro == ZIP_ER_MEMORY ? ZipErroMemoria : ZipErroAbrirEntrada;
    }
    zip_flags_t codificacao = membro->utf8 ? ZIP_FL_ENC_UTF_8 : ZIP_FL_ENC_GUESS;
    zip_int64_t indice = zip_file_add(za, membro->nome, fonte, ZIP_FL_OVERWRITE | codificacao);
    if (indice < 0) {
        zip_source_free(fonte);
        int erro = zip_error_code_zip(zip_get_error(za));
        return erro == ZIP_ER_MEMORY ? ZipErroMemoria : ZipErroParametros;
    }
    if (senha && MarcarMembroCifrado(za, (zip_uint64_t)indice) != 0) return ZipErroLogica;
    return ZipOk;
}

int DefinirComentario(zip_t *za) {
    if (!lpZipUserFunctions || !lpZipUserFunctions->comment) return ZipOk;
    char *comentario = (char *)calloc(TamComentarioZip, 1);
    if (!comentario) return ZipErroMemoria;
    int resultado = ZipOk;
    if (lpZipUserFunctions->comment(comentario) != 0) {
        comentario[TamComentarioZip - 1] = '\0';
        size_t n = strlen(comentario);
        if (n > 0xFFFF) n = 0xFFFF;
        if (zip_set_archive_comment(za, comentario, (zip_uint16_t)n) != 0)
            resultado = ZipErroFormatoComentario;
    }
    free(comentario);
    return resultado;
}

int CodigoDoErroLibzip(int erro) {
    switch (erro) {
    case ZIP_ER_MEMORY: return ZipErroMemoria;
    case ZIP_ER_WRITE:
    case ZIP_ER_CLOSE: return ZipErroEscrita;
    case ZIP_ER_TMPOPEN:
    case ZIP_ER_RENAME:
    case ZIP_ER_REMOVE: return ZipErroTemporario;
    case ZIP_ER_READ:
    case ZIP_ER_SEEK: return ZipErroLeitura;
    case ZIP_ER_OPEN:
    case ZIP_ER_NOENT: return ZipErroAbrirEntrada;
    case ZIP_ER_NOZIP:
    case ZIP_ER_INCONS: return ZipErroEstrutura;
    case ZIP_ER_EOF: return ZipErroFimArquivo;
    default: return ZipErroLogica;
    }
}

}  // namespace
