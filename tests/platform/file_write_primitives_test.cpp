// The platform's ways of making and writing files: planted links, FIFOs,
// devices and extra names are never written through, nothing blocks, the
// file-creation mask is read without being changed, temporaries are unique
// and the leftovers of calls that are gone are removed.
#include <gtest/gtest.h>

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>

#include "platform/file_create.h"
#include "platform/file_replace.h"
#include "support/fixtures.h"

namespace {

std::vector<std::string> Nomes(const std::string &pasta) {
    std::vector<std::string> nomes;
    for (const auto &e : std::filesystem::directory_iterator(pasta)) nomes.push_back(e.path().filename());
    std::sort(nomes.begin(), nomes.end());
    return nomes;
}

mode_t Modo(const std::string &caminho) {
    struct stat st;
    return lstat(caminho.c_str(), &st) == 0 ? st.st_mode : 0;
}

// Names another user could plant where a file is to be made; each leaves
// the victim as it was.
struct Plantio {
    const char *nome;
    int (*plantar)(const std::string &nome, const std::string &vitima);
};
const Plantio Plantios[] = {
    {"symbolic link", [](const std::string &n, const std::string &v) { return symlink(v.c_str(), n.c_str()); }},
    {"hard link", [](const std::string &n, const std::string &v) { return link(v.c_str(), n.c_str()); }},
    {"FIFO", [](const std::string &n, const std::string &) { return mkfifo(n.c_str(), 0666); }},
    {"dangling link", [](const std::string &n, const std::string &v) { return symlink((v + ".nada").c_str(), n.c_str()); }},
};

struct Alarme {
    Alarme() { alarm(20); }
    ~Alarme() { alarm(0); }
};

TEST(AberturaParaEscrita, PlantedNamesAreRefusedWithoutBlocking) {
    Alarme alarme;
    PastaTemporaria pasta;
    const std::string vitima = pasta / "vitima";
    for (const Plantio &p : Plantios) {
        SCOPED_TRACE(p.nome);
        EscreverArquivoInteiro(vitima, "intocada");
        const std::string nome = pasta / "plantado";
        ASSERT_EQ(0, p.plantar(nome, vitima));
        EXPECT_EQ(-1, AbrirDescritorExistenteEscrita(nome.c_str()));
        EXPECT_EQ(-1, CriarOuEsvaziarDescritor(nome.c_str()));
        EXPECT_EQ(-1, CriarDescritorExclusivo(nome.c_str()));
        EXPECT_EQ("intocada", LerArquivoInteiro(vitima));
        EXPECT_FALSE(ArquivoExiste(vitima + ".nada"));
        unlink(nome.c_str());
    }
    // The errors tell why.
    symlink(vitima.c_str(), (pasta / "link").c_str());
    link(vitima.c_str(), (pasta / "duro").c_str());
    mkfifo((pasta / "fifo").c_str(), 0666);
    EXPECT_EQ(-1, AbrirDescritorExistenteEscrita((pasta / "link").c_str()));
    EXPECT_EQ(ELOOP, errno);
    EXPECT_EQ(-1, AbrirDescritorExistenteEscrita((pasta / "duro").c_str()));
    EXPECT_EQ(EMLINK, errno);
    EXPECT_EQ(-1, AbrirDescritorExistenteEscrita((pasta / "fifo").c_str()));
    EXPECT_EQ(EACCES, errno);
    EXPECT_EQ(-1, AbrirDescritorExistenteEscrita(pasta.caminho.c_str()));
    EXPECT_EQ(EISDIR, errno);
    // A FIFO with a reader is refused as well, and nothing is written to it.
    int leitor = open((pasta / "fifo").c_str(), O_RDONLY | O_NONBLOCK);
    EXPECT_EQ(-1, CriarOuEsvaziarDescritor((pasta / "fifo").c_str()));
    char byte;
    EXPECT_LE(read(leitor, &byte, 1), 0);
    close(leitor);
    // A regular file of one name is emptied and written.
    const std::string proprio = pasta / "proprio";
    EscreverArquivoInteiro(proprio, "velho conteudo");
    int d = CriarOuEsvaziarDescritor(proprio.c_str());
    ASSERT_GE(d, 0);
    ASSERT_EQ(4, write(d, "novo", 4));
    close(d);
    EXPECT_EQ("novo", LerArquivoInteiro(proprio));
}

TEST(AberturaParaEscrita, NewFilesTakeTheMaskThatIsNeverChanged) {
    PastaTemporaria pasta;
    mode_t antes = umask(027);
    EXPECT_EQ(027u, MascaraCriacaoArquivos());
    int d = CriarDescritorExclusivo((pasta / "novo").c_str());
    ASSERT_GE(d, 0);
    close(d);
    EXPECT_EQ(0640u, Modo(pasta / "novo") & 0777);
    EXPECT_EQ(027u, (unsigned)umask(antes));
}

TEST(Temporarios, UniqueNamesNeverTakeAnExistingFile) {
    PastaTemporaria pasta;
    const std::string raiz = pasta.caminho + "\\G_Zuv_";
    std::set<std::string> nomes;
    for (int i = 0; i < 50; i++) {
        char nome[4096];
        int d = CriarTemporarioExclusivo(raiz.c_str(), ".temp", nome, sizeof nome);
        ASSERT_GE(d, 0);
        close(d);
        std::string n = nome;
        EXPECT_EQ(raiz.size() + 16 + 5, n.size()) << n;
        EXPECT_EQ("G_Zuv_<hex>.temp", TemporarioNeutro(n.substr(pasta.caminho.size() + 1)));
        nomes.insert(n);
    }
    EXPECT_EQ(50u, nomes.size());
    char nome[16];
    EXPECT_EQ(-1, CriarTemporarioExclusivo(raiz.c_str(), ".temp", nome, sizeof nome));
    EXPECT_EQ(ENAMETOOLONG, errno);
}

TEST(Temporarios, LeftoversOfCallsThatAreGoneAreRemoved) {
    PastaTemporaria pasta;
    const std::string resto = pasta / "G_Zuv_0123456789abcdef.temp";
    const std::string restoZip = pasta / "G_Zuv_0123456789abcdef.temp.Ab12Cd";
    const std::string antigo = pasta / "G_Zuv_1f2e.temp";  // a process id's name: not ours
    const std::string alheio = pasta / "G_Zuv_fedcba9876543210.temp2";
    const std::string link = pasta / "G_Zuv_00000000000000aa.temp";
    // While another call holds the folder, what it made is not judged a leftover.
    int outra = ReservarPastaTemporarios(pasta.caminho.c_str(), "G_Zuv_");
    ASSERT_GE(outra, 0);
    for (const std::string &n : {resto, restoZip, antigo, alheio}) EscreverArquivoInteiro(n, "x");
    ASSERT_EQ(0, chown(alheio.c_str(), 65534, 65534));
    ASSERT_EQ(0, symlink(resto.c_str(), link.c_str()));
    int minha = ReservarPastaTemporarios(pasta.caminho.c_str(), "G_Zuv_");
    ASSERT_GE(minha, 0);
    EXPECT_TRUE(ArquivoExiste(resto));
    LiberarPastaTemporarios(minha);
    LiberarPastaTemporarios(outra);

    // Once it is gone, they are.
    minha = ReservarPastaTemporarios(pasta.caminho.c_str(), "G_Zuv_");
    ASSERT_GE(minha, 0);
    LiberarPastaTemporarios(minha);
    EXPECT_FALSE(ArquivoExiste(resto));
    EXPECT_FALSE(ArquivoExiste(restoZip));
    EXPECT_TRUE(ArquivoExiste(antigo));
    EXPECT_TRUE(ArquivoExiste(alheio));  // another user's
    EXPECT_TRUE(S_ISLNK(Modo(link)));    // a link is no leftover
    EXPECT_EQ(-1, ReservarPastaTemporarios((pasta / "falta").c_str(), "G_Zuv_"));
}

TEST(ArquivoNovo, ReplacesOnlyWhatTheCallerMayWrite) {
    Alarme alarme;
    PastaTemporaria pasta;
    auto Escrever = [](const std::string &destino, int opcoes, const std::string &bytes) {
        ArquivoNovo a;
        if (PrepararArquivoNovo(&a, destino.c_str(), opcoes) != 0) return errno;
        int r = write(a.descritor, bytes.data(), bytes.size()) == (ssize_t)bytes.size() &&
                        ConcluirArquivoNovo(&a, opcoes) == 0
                    ? 0
                    : errno;
        DescartarArquivoNovo(&a);
        return r;
    };
    // A new file; an existing one without leave to replace it.
    const std::string novo = pasta / "novo";
    EXPECT_EQ(0, Escrever(novo, 0, "um"));
    EXPECT_EQ(EEXIST, Escrever(novo, 0, "dois"));
    EXPECT_EQ("um", LerArquivoInteiro(novo));
    // Replaced, keeping its permissions.
    chmod(novo.c_str(), 0600);
    EXPECT_EQ(0, Escrever(novo, NovoSubstituir, "tres"));
    EXPECT_EQ("tres", LerArquivoInteiro(novo));
    EXPECT_EQ(0600u, Modo(novo) & 0777);
    // A read-only file, a FIFO, a device and a folder are refused.
    chmod(novo.c_str(), 0444);
    EXPECT_EQ(EACCES, Escrever(novo, NovoSubstituir, "quatro"));
    EXPECT_EQ("tres", LerArquivoInteiro(novo));
    mkfifo((pasta / "fifo").c_str(), 0666);
    EXPECT_EQ(EACCES, Escrever(pasta / "fifo", NovoSubstituir, "x"));
    EXPECT_TRUE(S_ISFIFO(Modo(pasta / "fifo")));
    EXPECT_EQ(EACCES, Escrever("/dev/null", NovoSubstituir | NovoSeguirLink, "x"));
    EXPECT_TRUE(S_ISCHR(Modo("/dev/null")));
    EXPECT_EQ(EISDIR, Escrever(pasta.caminho, NovoSubstituir, "x"));
    // A hard link's other name keeps the old content.
    const std::string vitima = pasta / "vitima", duro = pasta / "duro";
    EscreverArquivoInteiro(vitima, "intocada");
    link(vitima.c_str(), duro.c_str());
    EXPECT_EQ(0, Escrever(duro, NovoSubstituir, "novo"));
    EXPECT_EQ("intocada", LerArquivoInteiro(vitima));
    EXPECT_EQ("novo", LerArquivoInteiro(duro));
    // A link is refused unless it is the caller's own name; then its target
    // is replaced and the link stays a link.
    const std::string link = pasta / "link";
    symlink(vitima.c_str(), link.c_str());
    EXPECT_EQ(ELOOP, Escrever(link, NovoSubstituir, "x"));
    EXPECT_EQ(0, Escrever(link, NovoSubstituir | NovoSeguirLink, "pelo link"));
    EXPECT_TRUE(S_ISLNK(Modo(link)));
    EXPECT_EQ("pelo link", LerArquivoInteiro(vitima));
    // Another user's link in a folder where anyone may plant one is not followed.
    chmod(pasta.caminho.c_str(), 01777);
    lchown(link.c_str(), 65534, 65534);
    EXPECT_EQ(ELOOP, Escrever(link, NovoSubstituir | NovoSeguirLink, "x"));
    EXPECT_EQ("pelo link", LerArquivoInteiro(vitima));
    char final[4096];
    EXPECT_EQ(-1, ArquivoFinal(link.c_str(), final, sizeof final));
    EXPECT_EQ(ELOOP, errno);
    // Nothing of a discarded file stays behind.
    ArquivoNovo a;
    ASSERT_EQ(0, PrepararArquivoNovo(&a, (pasta / "descartado").c_str(), 0));
    DescartarArquivoNovo(&a);
    DescartarArquivoNovo(&a);
    EXPECT_EQ(Nomes(pasta.caminho), (std::vector<std::string>{"duro", "fifo", "link", "novo", "vitima"}));
}

TEST(ArquivoNovo, RenameNeverReplaces) {
    PastaTemporaria pasta;
    EscreverArquivoInteiro(pasta / "a", "a");
    EscreverArquivoInteiro(pasta / "b", "b");
    EXPECT_EQ(-1, RenomearSemSubstituir((pasta / "a").c_str(), (pasta / "b").c_str()));
    EXPECT_EQ(EEXIST, errno);
    EXPECT_EQ("b", LerArquivoInteiro(pasta / "b"));
    EXPECT_EQ(0, RenomearSemSubstituir((pasta / "a").c_str(), (pasta / "c").c_str()));
    EXPECT_EQ("a", LerArquivoInteiro(pasta / "c"));
}

}  // namespace
