// A read failure of the archive's file inside one member must fail that
// member alone, whether the test pass unpacks its members one at a time or
// several side by side: the members read beside the failing one are sound
// and must be announced as such, with their MD5.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <errno.h>
#include <sys/types.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "common/md5.h"
#include "support/fixtures.h"
#include "zip/zip_read.h"

#include <zip.h>

namespace {

// Reads of the file that cover this offset fail with EIO while armed.
long long OffsetFalho = -1;

// The range is half-open: with OffsetFalho at 1000, a read of 100 bytes at 900 covers 900 to 999
// and passes, while the same read at 901 fails. A zero-length read covers nothing, and a negative
// OffsetFalho disarms the check.
bool Cobre(off_t posicao, size_t n) {
    return OffsetFalho >= 0 && posicao <= OffsetFalho && OffsetFalho < posicao + (off_t)n;
}

}  // namespace

// Defined in the executable, this takes the place of the C library's pread for dynamically
// resolved calls. The descriptor is not looked at, so while armed, any file read through here at
// the chosen offset fails.
extern "C" ssize_t pread(int fd, void *destino, size_t n, off_t posicao) {
    typedef ssize_t (*Real)(int, void *, size_t, off_t);
    // RTLD_NEXT looks up the next definition after this one; a plain call to pread would recurse.
    // The static is initialised once, even when several threads arrive together.
    static Real real = (Real)dlsym(RTLD_NEXT, "pread");
    if (Cobre(posicao, n)) {
        errno = EIO;
        return -1;
    }
    return real(fd, destino, n, posicao);
}

// Code built for 64-bit file offsets can call this name instead of pread, so both need the same
// check or the failure could be bypassed.
extern "C" ssize_t pread64(int fd, void *destino, size_t n, off64_t posicao) {
    typedef ssize_t (*Real)(int, void *, size_t, off64_t);
    static Real real = (Real)dlsym(RTLD_NEXT, "pread64");
    if (Cobre(posicao, n)) {
        errno = EIO;
        return -1;
    }
    return real(fd, destino, n, posicao);
}

namespace {

// The callbacks append here without a lock, and Testar clears both strings before a pass and
// copies them out after it.
std::string Linhas;
std::string Desfechos;

int Imprimir(char *texto, unsigned long tamanho) {
    Linhas.append(texto, tamanho);
    return (int)tamanho;
}
int DarSenha(char *resposta, int tamanho, const char *, const char *) {
    snprintf(resposta, (size_t)tamanho, "certa");
    return 0;
}
// Adds one line per finished member, such as "c.bin 0 " followed by 32 hex digits, or "-" in their
// place when no digest is given. The order of the lines is thus the order of the announcements,
// which the test compares too.
int Terminar(const char *membro, int codigo, const unsigned char *resumo) {
    char hex[33] = "-";
    if (resumo) FormatarResumoMD5(resumo, hex);
    Desfechos += std::string(membro) + " " + std::to_string(codigo) + " " + hex + "\n";
    return codigo;
}
int Iniciar(const char *, DestinoMembro *, void **) { return PK_OK; }

struct Passe {
    int resultado;
    std::string linhas, desfechos;
};

// umDeCadaVez: a start callback is given, so the pass takes the members one at a time.
Passe Testar(const std::string &arquivo, bool umDeCadaVez, long long falho) {
    USERFUNCTIONS f = {};
    f.print = Imprimir;
    f.password = DarSenha;
    f.InicioTestado = umDeCadaVez ? Iniciar : nullptr;
    f.FimTestado = Terminar;
    f.ResumirTestados = 1;
    DCL o = {};
    o.lpszZipFN = arquivo.c_str();
    o.ntflag = 1;
    o.nvflag = 1;
    Linhas.clear();
    Desfechos.clear();
    // Armed just around the pass, so that building the next archive and reading it back are not
    // hit by the failure.
    OffsetFalho = falho;
    int r = Wiz_SingleEntryUnzip(0, nullptr, 0, nullptr, &o, &f);
    OffsetFalho = -1;
    return {r, Linhas, Desfechos};
}

// A linear congruential generator: the same seed gives the same bytes on each run. The byte is
// taken from bit 16 up because the low bits of such a generator repeat after short periods.
std::string Bytes(size_t n, unsigned semente) {
    std::string s(n, '\0');
    unsigned x = semente;
    for (size_t i = 0; i < n; i++) {
        x = x * 1103515245u + 12345u;
        s[i] = (char)(x >> 16);
    }
    return s;
}

struct Membro {
    std::string nome;
    size_t tamanho;
    bool cifrado;
};

std::string Criar(const std::string &caminho, const std::vector<Membro> &membros,
                  std::vector<std::string> *conteudos) {
    int erro = 0;
    zip_t *za = zip_open(caminho.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &erro);
    EXPECT_NE(nullptr, za);
    conteudos->clear();
    // All contents are made before any source points into them, since a later push_back could
    // reallocate the vector and move a short string's bytes.
    for (size_t k = 0; k < membros.size(); k++) conteudos->push_back(Bytes(membros[k].tamanho, (unsigned)k + 1));
    for (size_t k = 0; k < membros.size(); k++) {
        const std::string &b = (*conteudos)[k];
        // The final 0 leaves ownership with the caller and libzip does not copy the buffer, so
        // conteudos must stay unchanged until zip_close has written the archive.
        zip_source_t *fonte = zip_source_buffer(za, b.data(), b.size(), 0);
        zip_int64_t i = zip_file_add(za, membros[k].nome.c_str(), fonte, 0);
        EXPECT_GE(i, 0);
        // Storing keeps each member's data as long as its content, so an offset of 1 MB still
        // falls inside a 2 MB member.
        zip_set_file_compression(za, (zip_uint64_t)i, ZIP_CM_STORE, 0);
        if (membros[k].cifrado) zip_file_set_encryption(za, (zip_uint64_t)i, ZIP_EM_TRAD_PKWARE, "certa");
    }
    EXPECT_EQ(0, zip_close(za));
    return LerArquivoInteiro(caminho);
}

}  // namespace

TEST(TesteFalhaDeLeitura, FailsOnlyTheMemberWhoseBytesCouldNotBeRead) {
    PastaTemporaria pasta;
    struct Caso {
        const char *descricao;
        std::vector<Membro> membros;
        const char *falho;  // the member a read of whose bytes fails, 1 MB into it
    } casos[] = {
        {"the failing member first, a large one read beside it",
         {{"a.bin", 2u << 20, true}, {"b.bin", 2u << 20, true}, {"c.bin", 1000, true}}, "a.bin"},
        {"a large member still being read when the next one fails",
         {{"a.bin", 3u << 20, true}, {"b.bin", 2u << 20, true}, {"c.bin", 1000, true}}, "b.bin"},
        {"a member without encryption, which the pass reads itself, fails",
         {{"a.bin", 2u << 20, false}, {"b.bin", 2u << 20, true}, {"c.bin", 1000, true}}, "a.bin"},
    };
    for (const Caso &c : casos) {
        std::string caminho = pasta / "a.zip";
        std::vector<std::string> conteudos;
        std::string zip = Criar(caminho, c.membros, &conteudos);
        // The first match is the name in the member's local header, which comes right before its
        // data. For a.bin that is offset 30, so the failing offset becomes 30 + 1048576 = 1048606,
        // about halfway through the 2 MB member.
        size_t p = zip.find(c.falho);
        ASSERT_NE(std::string::npos, p) << c.descricao;
        long long falho = (long long)(p + (1u << 20));

        // The one-at-a-time pass serves as the reference: printed lines, outcomes with their
        // order, and the result code must all match in the other pass.
        Passe umPorUm = Testar(caminho, true, falho);
        Passe adiante = Testar(caminho, false, falho);
        EXPECT_EQ(umPorUm.linhas, adiante.linhas) << c.descricao;
        EXPECT_EQ(umPorUm.desfechos, adiante.desfechos) << c.descricao;
        EXPECT_EQ(umPorUm.resultado, adiante.resultado) << c.descricao;

        // Whichever way, each sound member comes out whole with its own MD5.
        for (size_t k = 0; k < c.membros.size(); k++) {
            if (c.membros[k].nome == c.falho) continue;
            char hex[33];
            unsigned char d[16];
            FormatarResumoMD5(CalcularMD5(conteudos[k].data(), conteudos[k].size(), d), hex);
            std::string esperado = c.membros[k].nome + " 0 " + hex + "\n";
            EXPECT_NE(std::string::npos, umPorUm.desfechos.find(esperado)) << c.descricao << "\n" << umPorUm.desfechos;
            EXPECT_NE(std::string::npos, adiante.desfechos.find(esperado)) << c.descricao << "\n" << adiante.desfechos;
        }
        // Checking one pass is enough here, because the outcomes of both were compared above.
        EXPECT_EQ(std::string::npos, adiante.desfechos.find(std::string(c.falho) + " 0 ")) << c.descricao;
    }
}
