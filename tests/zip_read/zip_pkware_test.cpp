// Traditionally encrypted members, which the adapter decrypts itself: what
// each pass delivers must be what libzip's own decoder gives, block for
// block, and damaged members must fail with the codes libzip's reading gives.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "refused_password.h"
#include "support/fixtures.h"
#include "support/media_builder.h"
#include "zip/zip_read.h"

#include <zip.h>

namespace {

std::string Entregue;
// Sizes are kept beside the joined bytes because the same content cut at other places would look
// equal in Entregue alone.
std::vector<unsigned long> Blocos;
const char *SenhaDada = "certa";

int Receber(char *texto, unsigned long tamanho) {
    Entregue.append(texto, tamanho);
    Blocos.push_back(tamanho);
    return (int)tamanho;
}
int Responder(char *resposta, int tamanho, const char *, const char *) {
    snprintf(resposta, (size_t)tamanho, "%s", SenhaDada);
    return 0;
}

// The member output pass (ncflag) over the whole archive.
int Entregar(const std::string &arquivo) {
    // Messages would arrive through the same callback as the member bytes and spoil the
    // comparison, hence the quiet setting of 2.
    USERFUNCTIONS f = {};
    f.print = Receber;
    f.password = Responder;
    DCL o = {};
    o.lpszZipFN = arquivo.c_str();
    o.ncflag = 1;
    o.fQuiet = 2;
    Entregue.clear();
    Blocos.clear();
    return Wiz_SingleEntryUnzip(0, nullptr, 0, nullptr, &o, &f);
}

// libzip's own decoder: every member's bytes and the sizes of 64 KB reads.
std::string LerComLibzip(const std::string &arquivo, const char *senha, std::vector<unsigned long> *blocos) {
    int erro = 0;
    zip_t *za = zip_open(arquivo.c_str(), ZIP_RDONLY, &erro);
    EXPECT_NE(nullptr, za);
    if (!za) return "";
    zip_set_default_password(za, senha);
    std::string tudo;
    // Reads of this size set the expected blocks: the 307207 bytes of texto.xml make four of 65536
    // and a last one of 45063. An empty member adds no block.
    std::vector<char> bloco(64 * 1024);
    for (zip_int64_t i = 0; i < zip_get_num_entries(za, 0); i++) {
        zip_file_t *zf = zip_fopen_index(za, (zip_uint64_t)i, 0);
        EXPECT_NE(nullptr, zf);
        if (!zf) break;
        zip_int64_t n;
        while ((n = zip_fread(zf, bloco.data(), bloco.size())) > 0) {
            tudo.append(bloco.data(), (size_t)n);
            blocos->push_back((unsigned long)n);
        }
        // zip_fread returns 0 at the end and -1 on an error, such as a failed CRC check, so this
        // tells a complete member from a broken one.
        EXPECT_EQ(0, n);
        zip_fclose(zf);
    }
    zip_close(za);
    return tudo;
}

// The sizes cover the block edges: nothing at all, less than one block, several blocks with a
// short last one, and 128 KB, which is exactly two blocks with no remainder.
std::vector<MembroTeste> Membros() {
    return {{"vazio.txt", ""},
            {"curto.txt", "conteudo curto"},
            {"texto.xml", BytesTeste(300 * 1024 + 7, 1, true)},
            {"ruido.pdf", BytesTeste(200 * 1024 + 3, 2, false)},
            {"exato.bin", BytesTeste(128 * 1024, 3, false)}};
}

}  // namespace

TEST(MembrosCifrados, ComeOutAsLibzipDecodesThem) {
    PastaTemporaria pasta;
    std::vector<MembroTeste> membros = Membros();
    std::string esperado;
    for (const MembroTeste &m : membros) esperado += m.bytes;
    EscreverArquivoInteiro(pasta / "deflate.zip", CriarZipTeste(membros, "certa"));
    EscreverArquivoInteiro(pasta / "stored.zip", CriarZipTeste(membros, "certa", true));
    std::vector<std::string> arquivos = {pasta / "deflate.zip", pasta / "stored.zip"};
    // With an empty PEER_ZIP the outside program is left out and just the two built archives are
    // compared.
    if (*PEER_ZIP) {
        for (const MembroTeste &m : membros) EscreverArquivoInteiro(pasta / m.nome, m.bytes);
        // The names are listed in the order of Membros(), since esperado joins the contents in
        // that order. The files must be on disk before the command runs.
        ASSERT_EQ(0, ExecutarComando("cd " + pasta.caminho + " && " + PEER_ZIP +
                                     " -q -e -P certa infozip.zip vazio.txt curto.txt texto.xml ruido.pdf exato.bin"));
        arquivos.push_back(pasta / "infozip.zip");
    }
    SenhaDada = "certa";
    for (const std::string &arquivo : arquivos) {
        std::vector<unsigned long> blocosLibzip;
        // Checking libzip's result first shows that the archive itself holds the expected bytes,
        // so a later mismatch points at the adapter.
        ASSERT_EQ(esperado, LerComLibzip(arquivo, "certa", &blocosLibzip)) << arquivo;
        EXPECT_EQ(PK_OK, Entregar(arquivo)) << arquivo;
        // Comparing inside EXPECT_TRUE keeps a failure from printing hundreds of kilobytes of
        // content.
        EXPECT_TRUE(Entregue == esperado) << arquivo;
        EXPECT_EQ(blocosLibzip, Blocos) << arquivo;
    }
}

TEST(MembrosCifrados, DamagedMembersFailWithLibzipsCodes) {
    PastaTemporaria pasta;
    std::vector<MembroTeste> membros = {{"a.txt", BytesTeste(90 * 1024, 4, true)}, {"b.pdf", BytesTeste(90 * 1024, 5, false)}};
    std::string deflate = CriarZipTeste(membros, "certa"), stored = CriarZipTeste(membros, "certa", true);
    // A byte well inside the first member's data, past its encryption header.
    auto danificar = [](std::string zip) {
        zip[zip.find("a.txt") + 5 + 400] ^= 0x5a;
        return zip;
    };
    EscreverArquivoInteiro(pasta / "deflate.zip", deflate);
    EscreverArquivoInteiro(pasta / "stored.zip", stored);
    // Traditional encryption checks a password against very little header data, so a wrong one can
    // pass by chance, and the header differs between archives. Each archive therefore gets its own
    // refused password.
    std::string erradaDeflate = SenhaRecusada(pasta / "deflate.zip");
    std::string erradaStored = SenhaRecusada(pasta / "stored.zip");
    struct Caso {
        std::string nome, bytes;
        const char *senha;
        int codigo;
    } casos[] = {
        {"deflate.zip", deflate, "certa", PK_OK},
        {"deflate-senha.zip", deflate, erradaDeflate.c_str(), IZ_BADPWD},
        {"stored-senha.zip", stored, erradaStored.c_str(), IZ_BADPWD},
        {"deflate-dano.zip", danificar(deflate), "certa", PK_ERR},  // inflate or CRC error
        {"stored-dano.zip", danificar(stored), "certa", PK_ERR},    // CRC error
    };
    for (const Caso &c : casos) {
        // Each case writes its own file, and two of them rewrite nothing else than the same bytes
        // under a new name, so that the password alone makes the difference.
        EscreverArquivoInteiro(pasta / c.nome, c.bytes);
        SenhaDada = c.senha;
        EXPECT_EQ(c.codigo, Entregar(pasta / c.nome)) << c.nome;
    }
    // The refused passwords are local strings, so the global must not be left pointing at one of
    // them.
    SenhaDada = "certa";
}
