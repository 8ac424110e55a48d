// What the reader hands out: only the member named exactly, never more
// memory than the caller's room, and messages cut by the caller's size alone.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include "log/log_state.h"
#include "log/log.h"
#include "reading_support.h"

namespace {

class EntregaMidia : public ::testing::Test {
  protected:
    PastaTemporaria pasta;
    std::string arquivo;

    void SetUp() override {
        // The log's folder is fixed at its first open in the process.
        static PastaTemporaria pastaLog;
        if (!ControleLog.nomeBase[0]) setenv("DIRLOG", pastaLog.caminho.c_str(), 1);
        arquivo = pasta / "midia.zuv";
    }
    void TearDown() override { NivelLog = 0; }
    void Gravar(const std::vector<MembroTeste> &membros, const std::string &senha) {
        MidiaTeste m;
        m.senha = senha;
        std::string lista;
        for (const MembroTeste &membro : membros) lista += (lista.empty() ? "" : ";") + membro.nome + ",x";
        m.listas = {lista};
        m.zip = CriarZipTeste(membros, senha);
        EscreverArquivoInteiro(arquivo, MontarMidia(m));
    }
};

void Gravar16(std::string &s, unsigned v) {
    s += (char)(v & 0xff);
    s += (char)((v >> 8) & 0xff);
}
void Gravar32(std::string &s, uint32_t v) {
    Gravar16(s, v & 0xffff);
    Gravar16(s, v >> 16);
}

// An archive of one deflated member of `tamanho` zero bytes (a multiple of
// 1 MiB), written by hand. After a full flush the compressor starts afresh,
// so every further MiB of zeros deflates to the same bytes: two are
// deflated, the rest repeated.
std::string ZipBomba(const std::string &nome, uint32_t tamanho) {
    const uint32_t mib = 1u << 20;
    std::vector<unsigned char> zeros(mib, 0), saida(2 * mib);
    z_stream z;
    memset(&z, 0, sizeof z);
    EXPECT_EQ(Z_OK, deflateInit2(&z, 9, Z_DEFLATED, -MAX_WBITS, 9, Z_DEFAULT_STRATEGY));
    auto Comprimir = [&](uInt n, int descarga) {
        z.next_in = zeros.data();
        z.avail_in = n;
        z.next_out = saida.data();
        z.avail_out = (uInt)saida.size();
        EXPECT_NE(Z_STREAM_ERROR, deflate(&z, descarga));
        EXPECT_EQ(0u, z.avail_in);
        return std::string((const char *)saida.data(), saida.size() - z.avail_out);
    };
    std::string dados = Comprimir(mib, Z_FULL_FLUSH), repetido = Comprimir(mib, Z_FULL_FLUSH);
    for (uint32_t feitos = mib; feitos < tamanho; feitos += mib) dados += repetido;
    dados += Comprimir(0, Z_FINISH);
    deflateEnd(&z);
    uLong crc = crc32(0, Z_NULL, 0);
    for (uint32_t feitos = 0; feitos < tamanho; feitos += mib) crc = crc32(crc, zeros.data(), mib);

    std::string zip, central;
    auto Cabecalho = [&](std::string &s, bool local) {
        Gravar32(s, local ? 0x04034b50 : 0x02014b50);
        if (!local) Gravar16(s, 20);
        Gravar16(s, 20);         // version needed
        Gravar16(s, 0);          // flags
        Gravar16(s, 8);          // deflated
        Gravar16(s, 0x6000);     // time
        Gravar16(s, 0x5a21);     // date
        Gravar32(s, (uint32_t)crc);
        Gravar32(s, (uint32_t)dados.size());
        Gravar32(s, tamanho);
        Gravar16(s, (unsigned)nome.size());
        Gravar16(s, 0);          // extra
        if (!local) {
            Gravar16(s, 0);      // comment
            Gravar16(s, 0);      // disk
            Gravar16(s, 0);      // internal attributes
            Gravar32(s, 0);      // external attributes
            Gravar32(s, 0);      // local header offset
        }
        s += nome;
    };
    Cabecalho(zip, true);
    zip += dados;
    Cabecalho(central, false);
    uint32_t inicioCentral = (uint32_t)zip.size();
    zip += central;
    Gravar32(zip, 0x06054b50);
    Gravar16(zip, 0);
    Gravar16(zip, 0);
    Gravar16(zip, 1);
    Gravar16(zip, 1);
    Gravar32(zip, (uint32_t)central.size());
    Gravar32(zip, inicioCentral);
    Gravar16(zip, 0);
    return zip;
}

VormelioLong PedirMembro(const std::string &arquivo, const char *membro, char *area,
                         VormelioLong *sala, char *msg, int tamMsg) {
    return DescompactaMidiaZuvEx((char *)arquivo.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr,
                                 0, nullptr, nullptr, (char *)membro, area, sala, nullptr, nullptr,
                                 nullptr, nullptr, nullptr, 1, msg, tamMsg);
}

// The bomb asked for in memory and then its size, in the calling child:
// 0, or the number of the step that went wrong.
int PedirBomba(const std::string &arquivo, uint32_t tamanho) {
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
    // A sanitizer reserves far more address space than this.
    struct rlimit limite = {512u << 20, 512u << 20};
    if (setrlimit(RLIMIT_AS, &limite) != 0) return 2;
#endif
    std::vector<char> area(1 << 20, 'X');
    VormelioLong sala = (VormelioLong)area.size();
    char msg[256];
    VormelioLong r = PedirMembro(arquivo, "bomba.bin", area.data(), &sala, msg, sizeof msg);
    if (r != 1 || strcmp(msg, "Área insuficiente para o arquivo bomba.bin") != 0 ||
        sala != (VormelioLong)tamanho + 1) {
        fprintf(stderr, "hand-out: %d, room %d, %s\n", (int)r, (int)sala, msg);
        return 3;
    }
    sala = 5;
    r = PedirMembro(arquivo, "bomba.bin", nullptr, &sala, msg, sizeof msg);
    if (r != 0 || sala != (VormelioLong)tamanho) {
        fprintf(stderr, "size query: %d, room %d, %s\n", (int)r, (int)sala, msg);
        return 4;
    }
    return 0;
}

}  // namespace

// Members whose names hold one another: each name gives its own member
// only, letter case included, and the three names that need no password
// give no other member.
TEST_F(EntregaMidia, HandsOutOnlyTheMemberNamedExactly) {
    Gravar({{"nota.xml", "N"},
            {"copia_nota.xml", "C"},
            {"nota.xml.bak", "B"},
            {"Segredo_Validacao.resumo", "S"},
            {"Validacao2.resumo", "V2"},
            {"XTotais.CFOP", "T"}},
           "segredo");
    const std::string semSenha = "Faltou fornecer a senha da mídia";
    struct Caso {
        const char *membro;
        const char *senha;
        VormelioLong resultado;
        std::string saida;   // the bytes, or the message
    } casos[] = {
        {"nota.xml", "segredo", 0, "N"},
        {"copia_nota.xml", "segredo", 0, "C"},
        {"nota", "segredo", 1, "Não conseguiu descompactar nota"},             // prefix
        {"ota.xml", "segredo", 1, "Não conseguiu descompactar ota.xml"},       // suffix
        {"ta.x", "segredo", 1, "Não conseguiu descompactar ta.x"},             // inside
        {"NOTA.XML", "segredo", 1, "Não conseguiu descompactar NOTA.XML"},     // letter case
        {"Validacao.resumo", nullptr, 1, "Não conseguiu descompactar Validacao.resumo"},
        {"Validacao.resumo", "segredo", 1, "Não conseguiu descompactar Validacao.resumo"},
        {"Segredo_Validacao.resumo", nullptr, 1, semSenha},
        {"Segredo_Validacao.resumo", "segredo", 0, "S"},
        {"Validacao2.resumo", nullptr, 0, "V2"},
        {"Validacao2.resumo", "segredo", 0, "V2"},
        {"validacao2.resumo", nullptr, 1, semSenha},
        {"Totais.CFOP", nullptr, 1, "Não conseguiu descompactar Totais.CFOP"},
        {"Totais.CFOP", "segredo", 1, "Não conseguiu descompactar Totais.CFOP"},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(std::string(c.membro) + (c.senha ? " with password" : " without password"));
        std::vector<char> area(64, 'X');
        Leitura l;
        l.arquivo = arquivo;
        l.senha = c.senha;
        l.membro = c.membro;
        l.areaMembro = &area;
        ASSERT_EQ(c.resultado, l.Executar()) << l.msg;
        EXPECT_EQ(c.saida, c.resultado == 0 ? std::string(area.data()) : l.msg);

        // The size query and the file hand-out find the same member, or none.
        Leitura tamanho = l;
        tamanho.areaMembro = nullptr;
        tamanho.tamanhoMembro = 99;
        if (c.saida != semSenha) {
            EXPECT_EQ(0, tamanho.Executar()) << tamanho.msg;
            EXPECT_EQ(c.resultado == 0 ? (VormelioLong)c.saida.size() : 0, tamanho.tamanhoMembro);
        }
        std::string destino = pasta / "membro.out";
        Leitura arquivoSaida = l;
        arquivoSaida.areaMembro = nullptr;
        arquivoSaida.destino = destino.c_str();
        EXPECT_EQ(c.resultado, arquivoSaida.Executar()) << arquivoSaida.msg;
        if (c.resultado == 0) {
            EXPECT_EQ(c.saida, LerArquivoInteiro(destino));
        }
        remove(destino.c_str());
    }
}

// A member of 1 GiB of zeros deflated into 1 MiB, asked for with a room of
// 1 MiB, in a child whose address space is 512 MiB: refused with the room it
// needs, and its size counted without its bytes.
TEST_F(EntregaMidia, AnInflationBombStaysWithinTheRoom) {
    const uint32_t tamanho = 1u << 30;
    MidiaTeste m;
    m.senha = "";
    m.listas = {"bomba.bin,bin"};
    m.zip = ZipBomba("bomba.bin", tamanho);
    ASSERT_LT(m.zip.size(), 2u << 20);
    EscreverArquivoInteiro(arquivo, MontarMidia(m));

    fflush(nullptr);
    pid_t filho = fork();
    ASSERT_GE(filho, 0);
    if (filho == 0) _exit(PedirBomba(arquivo, tamanho));
    int estado = 0;
    ASSERT_EQ(filho, waitpid(filho, &estado, 0));
    ASSERT_TRUE(WIFEXITED(estado)) << "the child ended by signal " << WTERMSIG(estado);
    EXPECT_EQ(0, WEXITSTATUS(estado)) << "see the child's line on the standard error stream";
}

// A message longer than any fixed buffer: the caller's buffer takes what
// fits with its terminator, and the log line carries it whole.
TEST_F(EntregaMidia, MessagesAreCutByTheCallersSizeAlone) {
    std::string ausente = pasta.caminho;
    while (ausente.size() < 2839) ausente += "/" + std::string(200, 'p');
    ausente.resize(2839);
    const std::string inteira = "Não achou " + ausente + " !";
    for (int tamMsg : {1, 100, 2047, 2048, (int)inteira.size(), (int)inteira.size() + 1, 4096}) {
        SCOPED_TRACE(tamMsg);
        std::vector<char> msg((size_t)tamMsg + 8, 'X');
        TrechoLog marca;
        EXPECT_EQ(1, PedirMembro(ausente, nullptr, nullptr, nullptr, msg.data(), tamMsg));
        EXPECT_EQ(inteira.substr(0, (size_t)tamMsg - 1), std::string(msg.data()));
        EXPECT_NE(std::string::npos, marca.Novo().find("E#C2206: " + inteira + "\r\n"));
    }

    // An argument the export refuses, likewise.
    std::string classe(3000, 'c');
    std::vector<char> msg(4096, 'X');
    TrechoLog marca;
    EXPECT_EQ(-1, InfoMidiaZUV_ObterInfoAdicionais((char *)arquivo.c_str(), (char *)classe.c_str(),
                                                   nullptr, nullptr, nullptr, msg.data(), 4096));
    const std::string recusa = "Argumento TipoClasse é inválido! (" + classe + ")\n";
    EXPECT_EQ(recusa, std::string(msg.data()));
    EXPECT_NE(std::string::npos, marca.Novo().find("E#C2202: " + recusa.substr(0, recusa.size() - 1)));
}

// A signature member is unpacked whole to be verified: one larger than any
// signature (5 MiB of zeros, deflated to a few KiB) is refused as a member
// without data, before it is held.
TEST_F(EntregaMidia, ASignatureMemberLargerThanAnySignatureIsRefused) {
    MidiaTeste m;
    m.listas = {EntradaDaLista("a.txt", Md5Hex("texto"), "Certificado")};
    m.zip = CriarZipTeste({{"a.txt", "texto"}, {"a.txt.p7b", std::string(5u << 20, '\0')}}, m.senha);
    EscreverArquivoInteiro(arquivo, MontarMidia(m));
    Leitura l;
    l.arquivo = arquivo;
    EXPECT_EQ(1, l.Executar());
    EXPECT_EQ("Não conseguiu descompactar a.txt.p7b", l.msg);
}
