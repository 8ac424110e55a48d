// The update where real hosts run it: an unprivileged user with the library
// in a system folder, two updaters on one media, the media replaced or
// deleted before the final move, and the bytes one update writes.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

#include "common/errno_texts.h"
#include "media/generation_texts.h"
#include "media/update_texts.h"
#include "update_harness.h"
#include "update_support.h"

// The final move exchanges the new media with the old one. This test-only
// stand-in lets a test act on the media's name first, as a neighbour would
// between the update's checks and its move; the shipped library has no hook.
static std::function<void(const char *de, const char *para)> AntesDeTrocar;

extern "C" int renameat2(int pastaDe, const char *de, int pastaPara, const char *para, unsigned int opcoes) {
    using Original = int (*)(int, const char *, int, const char *, unsigned int);
    static Original original = (Original)dlsym(RTLD_NEXT, "renameat2");
    if (AntesDeTrocar) AntesDeTrocar(de, para);
    return original(pastaDe, de, pastaPara, para, opcoes);
}

// The free-space query runs after the receipt is measured and before it is
// written; this stand-in lets a test change the receipt there.
static std::function<void()> AntesDoEspacoLivre;

extern "C" int statvfs(const char *caminho, struct statvfs *v) {
    using Original = int (*)(const char *, struct statvfs *);
    static Original original = (Original)dlsym(RTLD_NEXT, "statvfs");
    if (AntesDoEspacoLivre) AntesDoEspacoLivre();
    return original(caminho, v);
}

namespace {

bool TerminaEm(const char *texto, const std::string &fim) {
    size_t n = strlen(texto);
    return n >= fim.size() && fim.compare(0, fim.size(), texto + n - fim.size()) == 0;
}

std::string Mensagem(const char *formato, const std::string &midia) {
    char texto[2000];
    snprintf(texto, sizeof texto, formato, midia.c_str());
    return texto;
}

struct MidiaPreparada {
    PastaTemporaria pasta;
    std::string midia, novo;
    std::vector<MembroTeste> antigos = {{"a.txt", std::string(3000, 'a')}, {"b.bin", BytesAleatorios(30000, 5)}};
    MidiaPreparada() {
        midia = pasta / "midia.zuv";
        novo = pasta / "novo.bin";
        GravarMidia(midia, MidiaComMembros(antigos));
        EscreverArquivoInteiro(novo, BytesAleatorios(20000, 6));
    }
    Atualizacao Chamada(const std::string &arquivo) {
        Atualizacao a;
        a.lista = arquivo + ",bin,1";
        a.midia = midia;
        return a;
    }
    // Every old member and each given new file reads back from the media.
    void EsperarMembros(const std::vector<std::string> &novos) {
        std::string erro;
        for (const MembroTeste &m : antigos)
            EXPECT_EQ(Md5Hex(m.bytes), Md5Hex(LerMembroMidia(midia, m.nome, "segredo", &erro))) << m.nome << erro;
        for (const std::string &n : novos) {
            std::string nome = n.substr(n.find_last_of('/') + 1);
            EXPECT_EQ(Md5Hex(LerArquivoInteiro(n)), Md5Hex(LerMembroMidia(midia, nome, "segredo", &erro)))
                << nome << erro;
        }
    }
};

int64_t BytesGravadosProcesso() {
    std::string io = LerArquivoInteiro("/proc/self/io");
    size_t i = io.find("wchar:");
    return i == std::string::npos ? -1 : atoll(io.c_str() + i + 6);
}

}  // namespace

// The installed layout: the library in a root-owned folder that the user
// may not write, the media in a folder of the user's. The temporary files
// go beside the media.
TEST(AtualizacaoSegura, UnprivilegedUserWithTheLibraryInASystemFolder) {
    MidiaPreparada p;
    PastaTemporaria sistema;
    ASSERT_EQ("", CopiarBiblioteca(sistema.caminho));
    bool root = geteuid() == 0;
    ASSERT_EQ(0, chmod(sistema.caminho.c_str(), root ? 0755 : 0555));
    ASSERT_EQ(0, chmod(p.pasta.caminho.c_str(), 0777));
    for (const std::string &f : {p.midia, p.novo}) ASSERT_EQ(0, chmod(f.c_str(), 0666));

    Atualizacao a = p.Chamada(p.novo);
    ResultadoFilho r = ExecutarNoFilho(0, [&](char *msg, int tamMsg) {
        // Root may write anywhere: the call runs as an unprivileged user.
        if (root && (setresgid(65534, 65534, 65534) != 0 || setresuid(65534, 65534, 65534) != 0)) return -3;
        BibliotecaCopiada biblioteca(sistema.caminho);
        int v = biblioteca.Atualizar ? a.Executar(biblioteca.Atualizar) : -2;
        snprintf(msg, (size_t)tamMsg, "%s", biblioteca.Atualizar ? a.msg.c_str() : biblioteca.motivo.c_str());
        return v;
    });
    chmod(sistema.caminho.c_str(), 0755);
    EXPECT_EQ(0, r.resultado) << r.msg;
    p.EsperarMembros({p.novo});
    EXPECT_EQ(std::vector<std::string>{}, TemporariosDeixados(sistema.caminho));
    EXPECT_EQ(std::vector<std::string>{}, TemporariosDeixados(p.pasta.caminho));
}

// A second update of a media that is being updated is refused at once; the
// first one ends as if alone, and the lock ends with it.
TEST(AtualizacaoSegura, SecondUpdaterIsRefusedWhileTheFirstRuns) {
    MidiaPreparada p;
    std::string outro = p.pasta / "outro.bin";
    EscreverArquivoInteiro(outro, BytesAleatorios(10000, 7));
    int pronto[2], seguir[2];
    ASSERT_EQ(0, pipe(pronto));
    ASSERT_EQ(0, pipe(seguir));
    fflush(nullptr);
    pid_t primeiro = fork();
    if (primeiro == 0) {
        // The first updater stops at its final move, its media locked.
        AntesDeTrocar = [&](const char *, const char *para) {
            if (!TerminaEm(para, "midia.zuv")) return;
            char c = 1;
            if (write(pronto[1], &c, 1) != 1 || read(seguir[0], &c, 1) != 1) _exit(97);
        };
        Atualizacao a = p.Chamada(p.novo);
        _exit(a.Executar() == 0 ? 0 : 1);
    }
    char c = 0;
    ASSERT_EQ(1, read(pronto[0], &c, 1));

    // The first one's temporaries exist meanwhile; the second adds none
    // beside the media. (The library's folder is shared with the updates of
    // other test processes, so it is not compared while they may run.)
    std::vector<std::string> antesMidia = TemporariosDeixados(p.pasta.caminho, false);
    Atualizacao segunda = p.Chamada(outro);
    EXPECT_EQ(1, segunda.Executar());
    EXPECT_EQ(Mensagem(MsgAtuMidiaEmUso, p.midia), segunda.msg);
    EXPECT_EQ(antesMidia, TemporariosDeixados(p.pasta.caminho, false));

    c = 1;
    ASSERT_EQ(1, write(seguir[1], &c, 1));
    int status = 0;
    waitpid(primeiro, &status, 0);
    for (int d : {pronto[0], pronto[1], seguir[0], seguir[1]}) close(d);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    p.EsperarMembros({p.novo});
    EXPECT_EQ("<falhou>", LerMembroMidia(p.midia, "outro.bin", "segredo"));

    // Once the first has ended, the media is free again.
    EXPECT_EQ(0, segunda.Executar()) << segunda.msg;
    p.EsperarMembros({p.novo, outro});
}

// Between the update's check and its final move the media's name is given
// to another valid media, or loses its file, or the file changes: the update
// refuses, removes its new media and leaves the name as the neighbour left it.
TEST(AtualizacaoSegura, MediaReplacedOrDeletedBeforeTheFinalMove) {
    enum Acao { Substituida, Apagada, Alterada };
    struct Caso {
        const char *nome;
        Acao acao;
    } casos[] = {{"replaced by another media", Substituida}, {"deleted", Apagada}, {"appended to", Alterada}};
    for (const Caso &k : casos) {
        MidiaPreparada p;
        std::string outra = p.pasta / "outra.zuv";
        GravarMidia(outra, MidiaComMembros({{"x.txt", "outra midia"}}));
        std::string esperado = LerArquivoInteiro(outra);
        if (k.acao == Alterada) esperado = LerArquivoInteiro(p.midia) + "!";
        AntesDeTrocar = [&](const char *, const char *para) {
            if (!TerminaEm(para, "midia.zuv")) return;
            AntesDeTrocar = nullptr;
            if (k.acao == Substituida) rename(outra.c_str(), para);
            if (k.acao == Apagada) unlink(para);
            if (k.acao == Alterada) {
                int d = open(para, O_WRONLY | O_APPEND);
                if (write(d, "!", 1) != 1) ADD_FAILURE() << "append";
                close(d);
            }
        };
        Atualizacao a = p.Chamada(p.novo);
        EXPECT_EQ(1, a.Executar()) << k.nome;
        AntesDeTrocar = nullptr;
        EXPECT_EQ(Mensagem(MsgAtuMidiaAlterada, p.midia), a.msg) << k.nome;
        if (k.acao == Apagada)
            EXPECT_FALSE(ArquivoExiste(p.midia)) << k.nome;
        else
            EXPECT_EQ(Md5Hex(esperado), Md5Hex(LerArquivoInteiro(p.midia))) << k.nome;
        EXPECT_EQ(std::vector<std::string>{}, TemporariosDeixados(p.pasta.caminho)) << k.nome;
        EXPECT_EQ(std::vector<std::string>{}, TemporariosDeixados(PastaDaBiblioteca())) << k.nome;
    }
}

// The extended archive is written once into the temporary archive and once
// into the new media: about twice its size, where copying the old archive
// part first and having the archive rewritten wrote it three times.
TEST(AtualizacaoSegura, TheArchiveIsWrittenTwiceNotThreeTimes) {
    if (BytesGravadosProcesso() < 0) GTEST_SKIP() << "no /proc/self/io here";
    PastaTemporaria pasta;
    std::string midia = pasta / "midia.zuv", novo = pasta / "novo.bin";
    GravarMidia(midia, MidiaComMembros({{"grande.bin", BytesAleatorios(4 << 20, 8)}}));
    EscreverArquivoInteiro(novo, BytesAleatorios(256 << 10, 9));
    Atualizacao a;
    a.lista = novo + ",bin,1";
    a.midia = midia;
    int64_t antes = BytesGravadosProcesso();
    ASSERT_EQ(0, a.Executar()) << a.msg;
    int64_t gravados = BytesGravadosProcesso() - antes;
    double arquivo = (double)LerPartes(midia).arquivo.size();
    EXPECT_GT(gravados, 1.9 * arquivo);
    EXPECT_LT(gravados, 2.3 * arquivo) << gravados << " bytes written for an archive of " << arquivo;
}

// A new receipt that grows or shrinks after its length and digest were
// taken is refused, as the generation refuses it: the media would describe
// bytes it does not hold.
TEST(AtualizacaoSegura, ReceiptThatChangesSizeDuringTheCallIsRefused) {
    struct {
        size_t antes, depois;
    } casos[] = {{5000, 6000}, {5000, 4000}, {0, 10}};
    for (const auto &k : casos) {
        MidiaPreparada p;
        std::string comprovante = p.pasta / "comprovante.xml";
        EscreverArquivoInteiro(comprovante, std::string(k.antes, 'c'));
        std::string resumo = Md5Hex(LerArquivoInteiro(p.midia));
        AntesDoEspacoLivre = [&] {
            AntesDoEspacoLivre = nullptr;
            EscreverArquivoInteiro(comprovante, std::string(k.depois, 'c'));
        };
        Atualizacao a = p.Chamada(p.novo);
        a.comprovante = comprovante.c_str();
        EXPECT_EQ(1, a.Executar()) << k.antes << " -> " << k.depois;
        AntesDoEspacoLivre = nullptr;
        char esperado[2000];
        snprintf(esperado, sizeof esperado, MsgGerErroLeituraArquivo, comprovante.c_str(), MensagensErrno(EIO));
        EXPECT_EQ(esperado, a.msg) << k.antes << " -> " << k.depois;
        EXPECT_EQ(resumo, Md5Hex(LerArquivoInteiro(p.midia))) << k.antes << " -> " << k.depois;
        EXPECT_EQ(std::vector<std::string>{}, TemporariosDeixados(p.pasta.caminho));
        EXPECT_EQ(std::vector<std::string>{}, TemporariosDeixados(PastaDaBiblioteca()));
    }
}
