// Certificate stores: folders of PEM entries read when opened, in memory
// from then on; search by SHA-1 hash, by subject text and by issuer and
// serial number.
#include "platform/certstore.h"

#include <dirent.h>
#include <errno.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include "platform/cert_error.h"
#include "platform/cert_openssl.h"
#include "platform/paths.h"

namespace {

// One certificate: its encoded bytes as read, its private key (or NULL)
// and the SHA-1 of the bytes.
struct EntradaRepositorio {
    // A copy made by AdicionarAoRepositorio and owned by the entry; FecharRepositorioCertificados
    // frees it.
    unsigned char *bytes;
    uint32_t tamanho;
    // The entry holds one reference of its own, dropped when the store is closed.
    EVP_PKEY *chave;
    // Both the key that tells repeated certificates apart and the value ProcurarCertificadoPorHash
    // compares.
    unsigned char hash[20];
};

}  // namespace

// The first quantidade of the capacidade slots are filled. Adding may move the array, so a pointer
// to an entry must not be kept across AdicionarAoRepositorio.
struct RepositorioCertificados {
    size_t quantidade;
    size_t capacidade;
    EntradaRepositorio *entradas;
};

namespace {

// Passphrase callback that never asks: an encrypted key counts as absent.
int SemSenha(char *, int, int, void *) { return 0; }

// qsort hands over pointers to the array's elements, which are themselves char pointers, hence the
// double indirection.
int CompararNomes(const void *a, const void *b) {
    return strcmp(*(char *const *)a, *(char *const *)b);
}

// Reads one PEM entry: its first certificate block and its first private
// key, if any, that needs no passphrase.
void LerEntradaPem(RepositorioCertificados *repositorio, const char *caminho) {
    BIO *bio = BIO_new_file(caminho, "rb");
    if (!bio) {
        // An unreadable file is skipped, so its errors must not stay in OpenSSL's queue for a
        // later call to report.
        ERR_clear_error();
        return;
    }
    unsigned char *bytes = nullptr;
    long tamanho = 0;
    char *nome = nullptr;
    if (PEM_bytes_read_bio(&bytes, &tamanho, &nome, PEM_STRING_X509, bio, SemSenha, nullptr) == 1 && tamanho > 0) {
        // The key may stand before the certificate in the file, so the search for it starts again
        // from the beginning. A file BIO's reset returns 0 on success, unlike other BIO types.
        EVP_PKEY *chave = BIO_reset(bio) == 0 ? PEM_read_bio_PrivateKey(bio, nullptr, SemSenha, nullptr) : nullptr;
        if (tamanho <= (long)UINT32_MAX) AdicionarAoRepositorio(repositorio, bytes, (uint32_t)tamanho, chave);
        // The store took its own reference if it kept the key, so this one is dropped in either
        // case; NULL is accepted.
        EVP_PKEY_free(chave);
    }
    // A file without a usable key leaves an error in the queue although its certificate was read.
    ERR_clear_error();
    OPENSSL_free(bytes);
    OPENSSL_free(nome);
    BIO_free(bio);
}

// Tries each starting position and compares folded bytes. An empty procurado matches any text,
// even an empty one, because k == n holds at once.
bool ContemSemCaixa(const char *texto, const char *procurado) {
    // Windows-1252 letters fold as Latin-1 does: A-Z, and 0xC0-0xDE but 0xD7.
    auto dobrar = [](unsigned char c) -> unsigned char {
        if (c >= 'A' && c <= 'Z') return (unsigned char)(c + 32);
        // Lower case lies 32 above: 0xC9 becomes 0xE9. 0xD7 is the multiplication sign and has no
        // case.
        if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return (unsigned char)(c + 32);
        // These three have their lower case 16 above, as 0x8A and 0x9A.
        if (c == 0x8A || c == 0x8C || c == 0x8E) return (unsigned char)(c + 16);
        // The lower case of 0x9F lies outside the 0x80-0x9F range, at 0xFF, so no fixed offset
        // serves.
        if (c == 0x9F) return 0xFF;
        return c;
    };
    size_t n = strlen(procurado), t = strlen(texto);
    // Written as a sum because t - n would wrap around when procurado is the longer.
    for (size_t i = 0; i + n <= t; i++) {
        size_t k = 0;
        while (k < n && dobrar((unsigned char)texto[i + k]) == dobrar((unsigned char)procurado[k])) k++;
        if (k == n) return true;
    }
    return false;
}

PCCERT_CONTEXT ContextoDaEntrada(const EntradaRepositorio *e) { return CriarContextoDeBytes(e->bytes, e->tamanho, e->chave); }

bool TitularContem(PCCERT_CONTEXT c, const void *texto) {
    // The whole name: its text takes at most two characters for each byte
    // of its encoding (a doubled quote), separators included.
    uint32_t room = 2 * c->info->titular.tamanho + 16;
    char *nome = (char *)malloc(room);
    if (!nome) return false;
    ObterNomeCertificado(c, NOME_RDN, TEXTO_NOME_SIMPLES, nome, room);
    bool contem = ContemSemCaixa(nome, (const char *)texto);
    free(nome);
    return contem;
}

// Fits IdentificaCertificado to the criterion signature of PrimeiroQue; info carries the issuer
// and serial number sought.
bool MesmoAssinante(PCCERT_CONTEXT c, const void *info) {
    return IdentificaCertificado((const DadosCertificado *)info, c->info) != 0;
}

// The first certificate of the store that meets the criterion, or NULL
// (ERRO_CERT_NAO_ACHADO when none does).
PCCERT_CONTEXT PrimeiroQue(RepositorioCertificados *repositorio, bool (*criterio)(PCCERT_CONTEXT, const void *),
                           const void *argumento) {
    if (!repositorio) {
        DefinirErroCertificado(ERRO_CERT_PARAMETRO);
        return nullptr;
    }
    for (size_t i = 0; i < repositorio->quantidade; i++) {
        PCCERT_CONTEXT ctx = ContextoDaEntrada(&repositorio->entradas[i]);
        if (!ctx) return nullptr;
        // The match is returned unreleased: the caller now owns it. Those that fail the criterion
        // are released before the next is made.
        if (criterio(ctx, argumento)) return ctx;
        LiberarContextoCertificado(ctx);
    }
    DefinirErroCertificado(ERRO_CERT_NAO_ACHADO);
    return nullptr;
}

}  // namespace

// The environment variable names the folder of "My" itself, not its parent; without it the stores
// lie under HOME.
int PastaRepositorio(const char *nome, char *saida, size_t tamanho) {
    const char *pasta = getenv(VARIAVEL_REPOSITORIO_MY);
    int n;
    if (pasta && *pasta) {
        if (strcmp(nome, "My") == 0) {
            n = snprintf(saida, tamanho, "%s", pasta);
        } else {
            // Other stores are folders beside "My".
            const char *barra = UltimoSeparador(pasta, "/");
            // With "/etc/certs/My" and the name "Root", base is 10 and the result
            // "/etc/certs/Root". Without a slash the name alone is used, relative to the current
            // folder.
            int base = barra ? (int)(barra - pasta) : 0;
            n = barra ? snprintf(saida, tamanho, "%.*s/%s", base, pasta, nome)
                      : snprintf(saida, tamanho, "%s", nome);
        }
    } else {
        const char *home = getenv("HOME");
        if (!home || !*home) return -2;
        n = snprintf(saida, tamanho, "%s/.local/share/vormelio/certs/%s", home, nome);
    }
    // snprintf returns the length it needed without the terminator, so n equal to tamanho already
    // means a cut path.
    return n < 0 || (size_t)n >= tamanho ? -1 : 0;
}

RepositorioCertificados *CriarRepositorioMemoria(void) {
    // Zeroed memory is a valid empty store: realloc and free both accept the null entradas.
    RepositorioCertificados *r = (RepositorioCertificados *)calloc(1, sizeof *r);
    if (!r) DefinirErroCertificado(ERRO_CERT_MEMORIA);
    return r;
}

int AdicionarAoRepositorio(RepositorioCertificados *repositorio, const unsigned char *bytes, uint32_t tamanho,
                           EVP_PKEY *chave) {
    if (!repositorio || !bytes || tamanho == 0) {
        DefinirErroCertificado(ERRO_CERT_PARAMETRO);
        return -1;
    }
    // This context serves only to test that the bytes parse as a certificate, before anything in
    // the store changes.
    PCCERT_CONTEXT valido = CriarContextoDeBytes(bytes, tamanho, nullptr);
    if (!valido) return -1;
    LiberarContextoCertificado(valido);
    unsigned char hash[20];
    unsigned int n = 0;
    if (!EVP_Digest(bytes, tamanho, hash, &n, EVP_sha1(), nullptr)) {
        DefinirErroOpenSSL(ERRO_CERT_CODIFICACAO);
        return -1;
    }
    for (size_t i = 0; i < repositorio->quantidade; i++) {
        EntradaRepositorio *e = &repositorio->entradas[i];
        if (memcmp(e->hash, hash, sizeof hash) != 0) continue;
        // A certificate is in the store once: a repeated one only gives
        // the first its private key when it had none.
        if (!e->chave && chave) {
            // The caller keeps its own reference and still has to free it.
            EVP_PKEY_up_ref(chave);
            e->chave = chave;
        }
        return 0;
    }
    if (repositorio->quantidade == repositorio->capacidade) {
        // Capacities run 8, 16, 32 and so on.
        size_t nova = repositorio->capacidade ? 2 * repositorio->capacidade : 8;
        // Kept in p first: when realloc fails the old array is still valid and still belongs to
        // the store.
        void *p = realloc(repositorio->entradas, nova * sizeof *repositorio->entradas);
        if (!p) {
            DefinirErroCertificado(ERRO_CERT_MEMORIA);
            return -1;
        }
        repositorio->entradas = (EntradaRepositorio *)p;
        repositorio->capacidade = nova;
    }
    // The slot counts as filled only once quantidade is raised at the end, so a failed malloc
    // leaves the store as it was.
    EntradaRepositorio *e = &repositorio->entradas[repositorio->quantidade];
    if (!(e->bytes = (unsigned char *)malloc(tamanho))) {
        DefinirErroCertificado(ERRO_CERT_MEMORIA);
        return -1;
    }
    memcpy(e->bytes, bytes, tamanho);
    e->tamanho = tamanho;
    memcpy(e->hash, hash, sizeof hash);
    // Memory from realloc is not zeroed, so an entry without a key needs the null written.
    e->chave = nullptr;
    if (chave) {
        EVP_PKEY_up_ref(chave);
        e->chave = chave;
    }
    repositorio->quantidade++;
    return 0;
}

RepositorioCertificados *AbrirRepositorioCertificados(const char *nome) {
    char pasta[4096];
    // The name becomes a single path component; a slash or a dot name would lead to a folder other
    // than a store's.
    if (!nome || !*nome || strchr(nome, '/') || strcmp(nome, ".") == 0 || strcmp(nome, "..") == 0) {
        DefinirErroCertificado(ERRO_CERT_PARAMETRO);
        return nullptr;
    }
    if (GarantirOpenSSL() != 0) return nullptr;
    int nomeada = PastaRepositorio(nome, pasta, sizeof pasta);
    if (nomeada == -1) {
        DefinirErroSistemaCertificado(ENAMETOOLONG);
        return nullptr;
    }
    RepositorioCertificados *r = CriarRepositorioMemoria();
    if (!r || nomeada == -2) return r;  // no home folder: no store folder, an empty store
    DIR *dir = opendir(pasta);
    if (!dir) {
        if (errno == ENOENT) return r;  // a missing folder is an empty store
        DefinirErroSistemaCertificado(errno);
        FecharRepositorioCertificados(r);
        return nullptr;
    }
    // Entries in file-name order (byte order, independent of the locale).
    char **nomes = nullptr;
    size_t quantidade = 0, capacidade = 0;
    bool ok = true;
    // readdir returns NULL both at the end and on an error, and only errno tells them apart. It is
    // therefore cleared before every call, also after a skipped name.
    errno = 0;
    for (struct dirent *d; ok && (d = readdir(dir)) != nullptr; errno = 0) {
        // Leaves out "." and ".." along with hidden files.
        if (d->d_name[0] == '.') continue;
        if (quantidade == capacidade) {
            capacidade = capacidade ? 2 * capacidade : 16;
            char **p = (char **)realloc(nomes, capacidade * sizeof *nomes);
            if (!p) {
                ok = false;
                break;
            }
            nomes = p;
        }
        if (!(nomes[quantidade] = strdup(d->d_name))) ok = false;
        else quantidade++;
    }
    // Taken before closedir, which may change errno.
    int erroLeitura = ok ? errno : ENOMEM;
    closedir(dir);
    if (ok && erroLeitura == 0) {
        qsort(nomes, quantidade, sizeof *nomes, CompararNomes);
        // This order is the order of enumeration, and decides which of several matching
        // certificates a search returns.
        for (size_t i = 0; i < quantidade; i++) {
            char caminho[8192];
            struct stat st;
            snprintf(caminho, sizeof caminho, "%s/%s", pasta, nomes[i]);
            // stat follows links, so a link to a regular file is read too. Folders, FIFOs and
            // devices are passed over; opening a FIFO could block.
            if (stat(caminho, &st) == 0 && S_ISREG(st.st_mode)) LerEntradaPem(r, caminho);
        }
    }
    for (size_t i = 0; i < quantidade; i++) free(nomes[i]);
    free(nomes);
    if (!ok || erroLeitura != 0) {
        DefinirErroSistemaCertificado(ok ? erroLeitura : ENOMEM);
        FecharRepositorioCertificados(r);
        return nullptr;
    }
    return r;
}

int FecharRepositorioCertificados(RepositorioCertificados *repositorio) {
    if (!repositorio) {
        DefinirErroCertificado(ERRO_CERT_PARAMETRO);
        return -1;
    }
    for (size_t i = 0; i < repositorio->quantidade; i++) {
        free(repositorio->entradas[i].bytes);
        EVP_PKEY_free(repositorio->entradas[i].chave);
    }
    free(repositorio->entradas);
    free(repositorio);
    return 0;
}

// Start with a null anterior, then pass the context last returned. Each call releases anterior,
// even when it fails, so the caller must not use or release it afterwards.
PCCERT_CONTEXT EnumerarCertificados(RepositorioCertificados *repositorio, PCCERT_CONTEXT anterior) {
    if (!repositorio) {
        LiberarContextoCertificado(anterior);
        DefinirErroCertificado(ERRO_CERT_PARAMETRO);
        return nullptr;
    }
    size_t i = 0;
    if (anterior) {
        // The entry after the one with the same encoding (each is in the store once).
        while (i < repositorio->quantidade && (repositorio->entradas[i].tamanho != anterior->tamanhoCodificado ||
                                               memcmp(repositorio->entradas[i].bytes, anterior->bytesCodificados,
                                                      anterior->tamanhoCodificado) != 0))
            i++;
        // When anterior is not in the store the loop stops at quantidade and this goes one past
        // it; the test below uses >= so that the enumeration ends there as well.
        i++;
        // Released only now, since the comparison above reads its bytes.
        LiberarContextoCertificado(anterior);
    }
    if (i >= repositorio->quantidade) {
        DefinirErroCertificado(ERRO_CERT_NAO_ACHADO);
        return nullptr;
    }
    return ContextoDaEntrada(&repositorio->entradas[i]);
}

PCCERT_CONTEXT ProcurarCertificadoPorHash(RepositorioCertificados *repositorio, const unsigned char *hash,
                                          int tamanho) {
    if (!repositorio || !hash || tamanho != 20) {
        DefinirErroCertificado(ERRO_CERT_PARAMETRO);
        return nullptr;
    }
    for (size_t i = 0; i < repositorio->quantidade; i++)
        if (memcmp(repositorio->entradas[i].hash, hash, 20) == 0) return ContextoDaEntrada(&repositorio->entradas[i]);
    DefinirErroCertificado(ERRO_CERT_NAO_ACHADO);
    return nullptr;
}

// Checks only texto, which the criterion would otherwise dereference; PrimeiroQue checks the
// store.
PCCERT_CONTEXT ProcurarCertificadoPorTitular(RepositorioCertificados *repositorio, const char *texto) {
    if (!texto) {
        DefinirErroCertificado(ERRO_CERT_PARAMETRO);
        return nullptr;
    }
    return PrimeiroQue(repositorio, TitularContem, texto);
}

PCCERT_CONTEXT ObterCertificadoDoTitular(RepositorioCertificados *repositorio, const DadosCertificado *info) {
    if (!info) {
        DefinirErroCertificado(ERRO_CERT_PARAMETRO);
        return nullptr;
    }
    return PrimeiroQue(repositorio, MesmoAssinante, info);
}
