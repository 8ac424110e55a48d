// The test pass unpacks members ahead, several at once, when the members
// have no destination of their own. What it announces must not depend on
// that: each member in archive order, with its own result and its own MD5,
// exactly as when the members are unpacked one at a time.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/md5.h"
#include "support/fixtures.h"
#include "zip/zip_read.h"

#include <zip.h>

namespace {

std::string Linhas;    // what the pass printed
std::string Desfechos; // one line per FimTestado: name, code, digest or "-"

int Imprimir(char *texto, unsigned long tamanho) {
    Linhas.append(texto, tamanho);
    return (int)tamanho;
}
int DarSenha(char *resposta, int tamanho, const char *, const char *) {
    snprintf(resposta, (size_t)tamanho, "certa");
    return 0;
}
int Terminar(const char *membro, int codigo, const unsigned char *resumo) {
    char hex[33] = "-";
    if (resumo) FormatarResumoMD5(resumo, hex);
    Desfechos += std::string(membro) + " " + std::to_string(codigo) + " " + hex + "\n";
    return codigo;
}
// A start callback without a destination: the pass then takes the members
// one at a time.
int Iniciar(const char *, DestinoMembro *, void **) { return PK_OK; }

struct Passe {
    int resultado;
    std::string linhas, desfechos;
};

Passe Testar(const std::string &arquivo, bool umDeCadaVez, const std::vector<std::string> &nomes) {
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
    std::vector<char *> incluidos;
    for (const std::string &n : nomes) incluidos.push_back((char *)n.c_str());
    Linhas.clear();
    Desfechos.clear();
    int r = Wiz_SingleEntryUnzip((int)incluidos.size(), incluidos.data(), 0, nullptr, &o, &f);
    return {r, Linhas, Desfechos};
}

std::string Bytes(size_t n, unsigned semente, bool texto) {
    std::string s(n, '\0');
    unsigned x = semente;
    for (size_t i = 0; i < n; i++) {
        x = x * 1103515245u + 12345u;
        s[i] = texto ? "abc <nota> 0123\r\n"[(x >> 16) % 17] : (char)(x >> 16);
    }
    return s;
}

struct Membro {
    std::string nome, bytes;
    bool guardar;
    const char *senha;  // null: not encrypted
};

// Forty members: a large one first, so that many small ones finish ahead of
// it and the window of members kept ahead fills and turns over; stored and
// deflated, empty, one without encryption, one under another password.
std::vector<Membro> Membros() {
    std::vector<Membro> m;
    m.push_back({"grande.xml", Bytes(3 * 1024 * 1024 + 11, 1, true), false, "certa"});
    for (int i = 1; i < 40; i++) {
        size_t tamanho = (size_t)(i * 7919 % 150000);
        m.push_back({"m" + std::to_string(i) + ".bin", Bytes(tamanho, (unsigned)i, i % 3 == 0), i % 2 == 1,
                     "certa"});
    }
    m[5].senha = nullptr;
    m[7].bytes.clear();
    m[12].senha = "outra";
    m[33].bytes = Bytes(700 * 1024, 33, true);
    return m;
}

std::string Arquivo(const std::vector<Membro> &membros) {
    PastaTemporaria pasta;
    std::string caminho = pasta / "a.zip";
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

}  // namespace

TEST(TesteAdiantado, AnnouncesEachMemberWithItsOwnOutcome) {
    PastaTemporaria pasta;
    std::vector<Membro> membros = Membros();
    std::string inteiro = Arquivo(membros);
    std::string danificado = inteiro;
    Danificar(&danificado, "m9.bin", 300);
    Danificar(&danificado, "m24.bin", 5000);
    Danificar(&danificado, "grande.xml", 100 * 1024);
    EscreverArquivoInteiro(pasta / "inteiro.zip", inteiro);
    EscreverArquivoInteiro(pasta / "danificado.zip", danificado);

    struct Caso {
        const char *arquivo;
        std::vector<std::string> nomes;
    } casos[] = {
        {"inteiro.zip", {}},
        {"danificado.zip", {}},
        {"danificado.zip", {"m24.bin", "grande.xml", "m3.bin", "m30.bin"}},
    };
    for (const Caso &c : casos) {
        Passe adiante = Testar(pasta / c.arquivo, false, c.nomes);
        Passe umPorUm = Testar(pasta / c.arquivo, true, c.nomes);
        EXPECT_EQ(umPorUm.resultado, adiante.resultado) << c.arquivo;
        EXPECT_EQ(umPorUm.linhas, adiante.linhas) << c.arquivo;
        EXPECT_EQ(umPorUm.desfechos, adiante.desfechos) << c.arquivo;
        EXPECT_NE(PK_OK, adiante.resultado) << c.arquivo;  // m12 has another password
    }

    // Every sound member came with the MD5 of its own bytes; the damaged
    // ones and the one under another password failed.
    std::string esperado;
    for (const Membro &m : membros) {
        bool falha = m.nome == "m9.bin" || m.nome == "m24.bin" || m.nome == "grande.xml" ||
                     m.nome == "m12.bin";
        unsigned char d[16];
        char hex[33];
        FormatarResumoMD5(CalcularMD5(m.bytes.data(), m.bytes.size(), d), hex);
        esperado += m.nome + (falha ? "" : " 0 " + std::string(hex)) + "\n";
    }
    std::string obtido;
    Passe adiante = Testar(pasta / "danificado.zip", false, {});
    size_t p = 0, q;
    while ((q = adiante.desfechos.find('\n', p)) != std::string::npos) {
        std::string linha = adiante.desfechos.substr(p, q - p);
        std::string nome = linha.substr(0, linha.find(' '));
        bool ok = linha.find(" 0 ") != std::string::npos;
        obtido += (ok ? linha : nome) + "\n";
        p = q + 1;
    }
    EXPECT_EQ(esperado, obtido);
}
