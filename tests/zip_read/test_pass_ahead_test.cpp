// The test pass unpacks members ahead of the one it announces, several at
// once. What it announces must not depend on that: each member in archive
// order, with its own result, its own MD5 and exactly its own bytes in its
// destination, as when each member is tested on its own with nothing read
// beside it.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <errno.h>
#include <sys/types.h>
#include <unistd.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "common/md5.h"
#include "support/fixtures.h"
#include "zip/zip_read.h"

#include <zip.h>

namespace {

// Reads of the file that cover this offset fail with EIO while armed.
long long OffsetFalho = -1;

bool Cobre(off_t posicao, size_t n) {
    return OffsetFalho >= 0 && posicao <= OffsetFalho && OffsetFalho < posicao + (off_t)n;
}

}  // namespace

extern "C" ssize_t pread(int fd, void *destino, size_t n, off_t posicao) {
    typedef ssize_t (*Real)(int, void *, size_t, off_t);
    static Real real = (Real)dlsym(RTLD_NEXT, "pread");
    if (Cobre(posicao, n)) {
        errno = EIO;
        return -1;
    }
    return real(fd, destino, n, posicao);
}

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

std::string Saida;                          // what the pass printed
std::string Desfechos;                      // one line per FimTestado: name, code, digest or "-"
std::map<int, std::string> Recebidos;       // each member's bytes, by its place among the tested
std::map<std::string, std::string> Inteiros; // the bytes of each member that came out sound

int Imprimir(char *texto, unsigned long tamanho) {
    Saida.append(texto, tamanho);
    return (int)tamanho;
}
int DarSenha(char *resposta, int tamanho, const char *, const char *) {
    snprintf(resposta, (size_t)tamanho, "certa");
    return 0;
}
int Guardar(void *contexto, char *bytes, size_t n) {
    ((std::string *)contexto)->append(bytes, n);
    return PK_OK;
}
// A member's destination takes its bytes from the start each time it starts.
int Iniciar(const char *, int ordem, DestinoMembro *destino, void **contexto) {
    std::string &s = Recebidos[ordem];
    s.clear();
    *destino = Guardar;
    *contexto = &s;
    return PK_OK;
}
int Terminar(const char *membro, int codigo, const unsigned char *resumo, void *contexto) {
    char hex[33] = "-";
    if (resumo) FormatarResumoMD5(resumo, hex);
    Desfechos += std::string(membro) + " " + std::to_string(codigo) + " " + hex + "\n";
    if (codigo == PK_OK && contexto) Inteiros[membro] = *(std::string *)contexto;
    return codigo;
}

struct Passe {
    int resultado;
    std::string linhas, desfechos;
    std::map<std::string, std::string> inteiros;
};

std::string LinhasDeTeste(const std::string &saida) {
    std::istringstream entrada(saida);
    std::string linha, linhas;
    while (std::getline(entrada, linha))
        if (linha.rfind("    testing: ", 0) == 0) linhas += linha + "\n";
    return linhas;
}

Passe Testar(const std::string &arquivo, const std::vector<std::string> &nomes, long long falho = -1) {
    USERFUNCTIONS f = {};
    f.print = Imprimir;
    f.password = DarSenha;
    f.InicioTestado = Iniciar;
    f.FimTestado = Terminar;
    f.ResumirTestados = 1;
    DCL o = {};
    o.lpszZipFN = arquivo.c_str();
    o.ntflag = 1;
    o.nvflag = 1;
    std::vector<char *> incluidos;
    for (const std::string &n : nomes) incluidos.push_back((char *)n.c_str());
    Saida.clear();
    Desfechos.clear();
    Recebidos.clear();
    Inteiros.clear();
    OffsetFalho = falho;
    int r = Wiz_SingleEntryUnzip((int)incluidos.size(), incluidos.data(), 0, nullptr, &o, &f);
    OffsetFalho = -1;
    return {r, LinhasDeTeste(Saida), Desfechos, Inteiros};
}

// The reference: each member tested on its own, selected by its name, so
// that nothing is read beside it.
Passe UmPorUm(const std::string &arquivo, const std::vector<std::string> &naOrdem, long long falho = -1) {
    Passe todos = {PK_OK, "", "", {}};
    for (const std::string &nome : naOrdem) {
        Passe p = Testar(arquivo, {nome}, falho);
        todos.linhas += p.linhas;
        todos.desfechos += p.desfechos;
        todos.inteiros.insert(p.inteiros.begin(), p.inteiros.end());
    }
    return todos;
}

void CompararComUmPorUm(const std::string &arquivo, const std::vector<std::string> &incluidos,
                        const std::vector<std::string> &naOrdem, long long falho, const std::string &caso) {
    Passe adiante = Testar(arquivo, incluidos, falho);
    Passe referencia = UmPorUm(arquivo, naOrdem, falho);
    EXPECT_EQ(referencia.linhas, adiante.linhas) << caso;
    EXPECT_EQ(referencia.desfechos, adiante.desfechos) << caso;
    EXPECT_TRUE(referencia.inteiros == adiante.inteiros) << caso;
    EXPECT_NE(PK_OK, adiante.resultado) << caso;
}

std::string Md5(const std::string &bytes) {
    unsigned char d[16];
    char hex[33];
    return FormatarResumoMD5(CalcularMD5(bytes.data(), bytes.size(), d), hex);
}

struct Membro {
    std::string nome, bytes;
    bool guardar;
    const char *senha;  // null: not encrypted
};

std::string Arquivo(const std::string &caminho, const std::vector<Membro> &membros) {
    int erro = 0;
    zip_t *za = zip_open(caminho.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &erro);
    EXPECT_NE(nullptr, za);
    for (const Membro &m : membros) {
        zip_source_t *fonte = zip_source_buffer(za, m.bytes.data(), m.bytes.size(), 0);
        zip_int64_t k = zip_file_add(za, m.nome.c_str(), fonte, 0);
        EXPECT_GE(k, 0);
        if (m.guardar) zip_set_file_compression(za, (zip_uint64_t)k, ZIP_CM_STORE, 0);
        if (m.senha) zip_file_set_encryption(za, (zip_uint64_t)k, ZIP_EM_TRAD_PKWARE, m.senha);
    }
    EXPECT_EQ(0, zip_close(za));
    return LerArquivoInteiro(caminho);
}

// Flips a byte of the member's data, past its local header and encryption header.
void Danificar(std::string *zip, const std::string &nome, size_t adiante) {
    size_t p = zip->find(nome);
    ASSERT_NE(std::string::npos, p);
    (*zip)[p + nome.size() + 12 + adiante] ^= 0x5a;
}

std::vector<std::string> Nomes(const std::vector<Membro> &membros) {
    std::vector<std::string> nomes;
    for (const Membro &m : membros) nomes.push_back(m.nome);
    return nomes;
}

}  // namespace

// Forty members: a large one first, so that many small ones finish ahead of
// it and the window of members kept ahead fills and turns over; stored and
// deflated, empty, one without encryption, one under another password, and
// three damaged ones.
TEST(TesteAdiantado, AnnouncesEachMemberWithItsOwnOutcome) {
    PastaTemporaria pasta;
    std::vector<Membro> membros;
    membros.push_back({"grande.xml", BytesTeste(3 * 1024 * 1024 + 11, 1, true), false, "certa"});
    for (int i = 1; i < 40; i++)
        membros.push_back({"m" + std::to_string(i) + ".bin", BytesTeste((size_t)(i * 7919 % 150000), (unsigned)i, i % 3 == 0),
                           i % 2 == 1, "certa"});
    membros[5].senha = nullptr;
    membros[7].bytes.clear();
    membros[12].senha = "outra";
    membros[33].bytes = BytesTeste(700 * 1024, 33, true);
    std::string zip = Arquivo(pasta / "a.zip", membros);
    Danificar(&zip, "m9.bin", 300);
    Danificar(&zip, "m24.bin", 5000);
    Danificar(&zip, "grande.xml", 100 * 1024);
    EscreverArquivoInteiro(pasta / "a.zip", zip);

    CompararComUmPorUm(pasta / "a.zip", {}, Nomes(membros), -1, "all members");
    CompararComUmPorUm(pasta / "a.zip", {"m24.bin", "grande.xml", "m3.bin", "m30.bin"},
                       {"grande.xml", "m3.bin", "m24.bin", "m30.bin"}, -1, "four members by name");

    // Every sound member came with its own bytes and their MD5; the damaged
    // ones and the one under another password failed.
    Passe adiante = Testar(pasta / "a.zip", {});
    std::string esperado;
    for (const Membro &m : membros) {
        bool falha = m.nome == "m9.bin" || m.nome == "m24.bin" || m.nome == "grande.xml" || m.nome == "m12.bin";
        if (falha) {
            EXPECT_EQ(0u, adiante.inteiros.count(m.nome)) << m.nome;
            continue;
        }
        esperado += m.nome + " 0 " + Md5(m.bytes) + "\n";
        EXPECT_TRUE(adiante.inteiros[m.nome] == m.bytes) << m.nome;
    }
    std::string obtido;
    std::istringstream linhas(adiante.desfechos);
    for (std::string linha; std::getline(linhas, linha);)
        if (linha.find(" 0 ") != std::string::npos) obtido += linha + "\n";
    EXPECT_EQ(esperado, obtido);
}

// A failed read of the archive's file inside one member fails that member
// alone: the members read beside it are sound and come out whole.
TEST(TesteAdiantado, AReadFailureFailsOnlyTheMemberWhoseBytesCouldNotBeRead) {
    PastaTemporaria pasta;
    struct Caso {
        const char *descricao;
        std::vector<Membro> membros;
        const char *falho;  // the member a read of whose bytes fails, 1 MB into it
    } casos[] = {
        {"the failing member first, a large one read beside it",
         {{"a.bin", BytesTeste(2u << 20, 1, false), true, "certa"},
          {"b.bin", BytesTeste(2u << 20, 2, false), true, "certa"},
          {"c.bin", BytesTeste(1000, 3, false), true, "certa"}},
         "a.bin"},
        {"a large member still being read when the next one fails",
         {{"a.bin", BytesTeste(3u << 20, 1, false), true, "certa"},
          {"b.bin", BytesTeste(2u << 20, 2, false), true, "certa"},
          {"c.bin", BytesTeste(1000, 3, false), true, "certa"}},
         "b.bin"},
        {"a member without encryption, which the pass reads itself, fails",
         {{"a.bin", BytesTeste(2u << 20, 1, false), true, nullptr},
          {"b.bin", BytesTeste(2u << 20, 2, false), true, "certa"},
          {"c.bin", BytesTeste(1000, 3, false), true, "certa"}},
         "a.bin"},
    };
    for (const Caso &c : casos) {
        std::string zip = Arquivo(pasta / "a.zip", c.membros);
        size_t p = zip.find(c.falho);
        ASSERT_NE(std::string::npos, p) << c.descricao;
        long long falho = (long long)(p + (1u << 20));
        CompararComUmPorUm(pasta / "a.zip", {}, Nomes(c.membros), falho, c.descricao);

        Passe adiante = Testar(pasta / "a.zip", {}, falho);
        for (const Membro &m : c.membros) {
            bool sao = m.nome != c.falho;
            EXPECT_EQ(sao, adiante.desfechos.find(m.nome + " 0 " + Md5(m.bytes)) != std::string::npos)
                << c.descricao << ": " << m.nome << "\n" << adiante.desfechos;
            if (sao) {
                EXPECT_TRUE(adiante.inteiros[m.nome] == m.bytes) << c.descricao << ": " << m.nome;
            }
        }
    }
}
