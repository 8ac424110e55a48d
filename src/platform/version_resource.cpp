// Version information read from the module's file: the loaded module is
// found through the dynamic loader, its file's section of version
// information through the ELF section headers.
#include "platform/version_resource.h"

#include <dlfcn.h>
#include <elf.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <link.h>
#include <stdio.h>
#include <string.h>
#include <strings.h>
#include <unistd.h>

#include "platform/paths.h"

namespace {

// Finds a loaded module by name, gets its file name, and reads and searches the version
// information stored in a section of that file. AbrirModulo walks the loaded objects with
// CompararModulo, which leaves the matching path in a Busca. TamanhoInfoVersao and LerInfoVersao
// each open the file anew and locate the section with AcharSecao, so a caller asks for the size,
// supplies a block of that size, has it filled and then passes it to ConsultarInfoVersao. The
// values found point into that block, which must outlive them.
struct Busca {
    const char *nome;
    char achado[PATH_MAX];
};

int CompararModulo(struct dl_phdr_info *info, size_t, void *dados);
int LerEm(int d, int64_t posicao, void *destino, size_t quantidade);
int AcharSecao(int d, uint64_t *posicao, uint64_t *tamanho);
int AbrirArquivoModulo(const char *arquivo);

}  // namespace

void *AbrirModulo(const char *nome, int proprio) {
    if (!nome || !nome[0]) {
        errno = EINVAL;
        return nullptr;
    }
    Busca busca;
    busca.nome = nome;
    busca.achado[0] = '\0';
    // The walk ends at the first match, so of two objects with the same short name the earlier one
    // in the loader's order is taken.
    dl_iterate_phdr(CompararModulo, &busca);
    void *modulo = nullptr;
    // RTLD_NOLOAD loads nothing: it only takes another reference to an object already in memory,
    // which LiberarModulo gives back.
    if (busca.achado[0]) modulo = dlopen(busca.achado, RTLD_LAZY | RTLD_NOLOAD);
    if (!modulo && proprio) {
        Dl_info info;
        memset(&info, 0, sizeof info);
        // The address of this very function tells the loader which object holds this code.
        if (dladdr((const void *)&AbrirModulo, &info) != 0 && info.dli_fname) {
            modulo = dlopen(info.dli_fname, RTLD_LAZY | RTLD_NOLOAD);
            // The program itself holds this code.
            if (!modulo) modulo = dlopen(nullptr, RTLD_LAZY);
        }
    }
    if (!modulo) errno = ENOENT;
    return modulo;
}

void LiberarModulo(void *modulo) {
    if (modulo) dlclose(modulo);
}

int NomeArquivoModulo(void *modulo, char *saida, int tamanho) {
    if (!modulo || !saida || tamanho < 1) {
        errno = EINVAL;
        return -1;
    }
    saida[0] = '\0';
    struct link_map *mapa = nullptr;
    if (dlinfo(modulo, RTLD_DI_LINKMAP, &mapa) != 0 || !mapa) {
        errno = ENOENT;
        return -1;
    }
    char programa[PATH_MAX];
    const char *nome = mapa->l_name;
    if (!nome || !nome[0]) {
        // The program's own entry carries no name; the kernel knows its file.
        ssize_t n = readlink("/proc/self/exe", programa, sizeof programa - 1);
        // readlink writes no terminating NUL, which is why one byte of programa was held back for
        // it.
        if (n <= 0) return -1;
        programa[n] = '\0';
        nome = programa;
    }
    return CopiarNomeInteiro(nome, saida, (size_t)tamanho);
}

uint32_t TamanhoInfoVersao(const char *arquivo) {
    int d = AbrirArquivoModulo(arquivo);
    if (d < 0) return 0;
    uint64_t posicao = 0, tamanho = 0;
    int r = AcharSecao(d, &posicao, &tamanho);
    // close may change errno, so the code left by AcharSecao is kept across it.
    int erro = errno;
    close(d);
    errno = erro;
    if (r != 0) return 0;
    if (tamanho == 0 || tamanho > TamMaximoInfoVersao) {
        errno = ENODATA;
        return 0;
    }
    return (uint32_t)tamanho;
}

int LerInfoVersao(const char *arquivo, uint32_t tamanho, void *bloco) {
    int d = AbrirArquivoModulo(arquivo);
    if (d < 0) return -1;
    uint64_t posicao = 0, tamanhoSecao = 0;
    int r = AcharSecao(d, &posicao, &tamanhoSecao);
    // A smaller tamanho reads just the start of the section; a larger one would run on into
    // unrelated bytes of the file.
    if (r == 0 && tamanho > tamanhoSecao) {
        errno = EINVAL;
        r = -1;
    }
    if (r == 0) r = LerEm(d, (int64_t)posicao, bloco, tamanho);
    int erro = errno;
    close(d);
    errno = erro;
    return r;
}

int ConsultarInfoVersao(const void *bloco, uint32_t tamanhoBloco, const char *chave,
                        const void **valor, uint32_t *tamanho) {
    const unsigned char *b = (const unsigned char *)bloco;
    if (!b || !chave || tamanhoBloco < TamCabecalhoInfoVersao || memcmp(b, MARCA_INFO_VERSAO, 4) != 0) {
        errno = EINVAL;
        return -1;
    }
    uint32_t usado = (uint32_t)b[4] | (uint32_t)b[5] << 8 | (uint32_t)b[6] << 16 |
                     (uint32_t)b[7] << 24;
    // The count stored in the block may exceed what the caller holds, so the smaller of the two
    // bounds the search.
    if (usado > tamanhoBloco) usado = tamanhoBloco;
    uint32_t p = TamCabecalhoInfoVersao;
    while (p + TamCabecalhoValorVersao <= usado) {
        uint32_t tamChave = (uint32_t)b[p] | (uint32_t)b[p + 1] << 8;
        uint32_t tamValor = (uint32_t)b[p + 2] | (uint32_t)b[p + 3] << 8;
        uint32_t inicioChave = p + TamCabecalhoValorVersao;
        // An empty key or an entry that runs past the used bytes ends the search, and the result
        // is ENOENT.
        if (tamChave == 0 || inicioChave + tamChave + tamValor > usado) break;
        const char *k = (const char *)b + inicioChave;
        // The key's last byte must be NUL before strcasecmp runs, or the comparison could read on
        // into the value.
        if (k[tamChave - 1] == '\0' && strcasecmp(k, chave) == 0) {
            *valor = b + inicioChave + tamChave;
            *tamanho = tamValor;
            return 0;
        }
        // With p at 8, a key of 5 bytes and a value of 4, the key starts at 12, the value at 17
        // and the next entry at 21.
        p = inicioChave + tamChave + tamValor;
    }
    errno = ENOENT;
    return -1;
}

namespace {

// A loaded object named as the module: its base name without "lib" and
// without anything from its first '.'.
int CompararModulo(struct dl_phdr_info *info, size_t, void *dados) {
    Busca *busca = (Busca *)dados;
    const char *caminho = info->dlpi_name;
    // The program's own entry usually has an empty name and is passed over.
    if (!caminho || !caminho[0]) return 0;
    const char *base = UltimoSeparador(caminho, "/");
    base = base ? base + 1 : caminho;
    if (strncmp(base, "lib", 3) == 0) base += 3;
    size_t n = strcspn(base, ".");
    // Equal lengths are required, so "Vorm" does not match libVormelio.so.5, whose compared part
    // is the 8 characters "Vormelio". A path too long for achado is skipped, not cut.
    if (n == strlen(busca->nome) && strncasecmp(base, busca->nome, n) == 0 &&
        strlen(caminho) < sizeof busca->achado) {
        memcpy(busca->achado, caminho, strlen(caminho) + 1);
        return 1;
    }
    return 0;
}

int AbrirArquivoModulo(const char *arquivo) {
    char sistema[TAM_CAMINHO_SISTEMA];
    if (CaminhoSistema(arquivo, sistema, sizeof sistema) != 0) return -1;
    return open(sistema, O_RDONLY | O_CLOEXEC);
}

int LerEm(int d, int64_t posicao, void *destino, size_t quantidade) {
    size_t lidos = 0;
    while (lidos < quantidade) {
        // pread takes an explicit position and leaves the descriptor's offset alone; a short read
        // continues from lidos.
        ssize_t n = pread(d, (char *)destino + lidos, quantidade - lidos, (off_t)(posicao + (int64_t)lidos));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return -1;
        // The file ended before quantidade bytes were read, which counts as a failure, never as a
        // partial success.
        if (n == 0) {
            errno = EIO;
            return -1;
        }
        lidos += (size_t)n;
    }
    return 0;
}

// The section of version information in a 64-bit ELF file.
int AcharSecao(int d, uint64_t *posicao, uint64_t *tamanho) {
    Elf64_Ehdr eh;
    // Entries are located below by multiplying with sizeof(Elf64_Shdr), so a file with another
    // entry size is refused. A failed read of the header also ends as ENOEXEC.
    if (LerEm(d, 0, &eh, sizeof eh) != 0 || memcmp(eh.e_ident, ELFMAG, SELFMAG) != 0 ||
        eh.e_ident[EI_CLASS] != ELFCLASS64 || eh.e_shentsize != sizeof(Elf64_Shdr) ||
        eh.e_shstrndx == SHN_UNDEF || eh.e_shstrndx >= eh.e_shnum) {
        errno = ENOEXEC;
        return -1;
    }
    Elf64_Shdr nomes;
    if (LerEm(d, (int64_t)(eh.e_shoff + (uint64_t)eh.e_shstrndx * sizeof(Elf64_Shdr)), &nomes,
              sizeof nomes) != 0)
        return -1;
    static const char Procurado[] = SECAO_INFO_VERSAO;
    for (unsigned i = 0; i < eh.e_shnum; i++) {
        Elf64_Shdr sh;
        if (LerEm(d, (int64_t)(eh.e_shoff + (uint64_t)i * sizeof(Elf64_Shdr)), &sh, sizeof sh) != 0)
            return -1;
        // A SHT_NOBITS section occupies no bytes in the file, and a name offset beyond the name
        // table cannot be read.
        if (sh.sh_name >= nomes.sh_size || sh.sh_type == SHT_NOBITS) continue;
        char nome[sizeof Procurado];
        memset(nome, 0, sizeof nome);
        uint64_t disponivel = nomes.sh_size - sh.sh_name;
        size_t ler = disponivel < sizeof nome ? (size_t)disponivel : sizeof nome;
        if (LerEm(d, (int64_t)(nomes.sh_offset + sh.sh_name), nome, ler) != 0) return -1;
        // The compared bytes include the NUL, so a longer section name that merely begins with the
        // wanted one does not match.
        if (ler == sizeof nome && memcmp(nome, Procurado, sizeof nome) == 0) {
            *posicao = sh.sh_offset;
            *tamanho = sh.sh_size;
            return 0;
        }
    }
    errno = ENODATA;
    return -1;
}

}  // namespace
