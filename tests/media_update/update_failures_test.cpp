// Failures injected at the write steps: a file-size limit in a child
// process, a full or read-only file system for the library's folder or the
// media's. The old media keeps its digest and no temporary file stays.
#include <gtest/gtest.h>

#include <errno.h>
#include <string.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <memory>

#include "common/errno_texts.h"
#include "media/generation.h"
#include "media/update_resources.h"
#include "platform/system_error.h"
#include "zip/zip_build.h"
#include "update_harness.h"
#include "update_support.h"

namespace {

struct Preparada {
    PastaTemporaria pasta;
    std::string midia, novo, resumo;
    Preparada() {
        midia = pasta / "midia.zuv";
        novo = pasta / "novo.bin";
        GravarMidia(midia, MidiaComMembros({{"a.bin", BytesAleatorios(60000, 3)}, {"b.txt", "bbb"}}));
        EscreverArquivoInteiro(novo, BytesAleatorios(50000, 4));
        resumo = Md5Hex(LerArquivoInteiro(midia));
    }
    Atualizacao Chamada() {
        Atualizacao a;
        a.lista = novo + ",bin,1";
        a.midia = midia;
        return a;
    }
};

// What the update still holds after its call ended, and descriptors it left
// open: empty when everything is back in its initial state.
std::string RecursosPresos(int descritoresAntes) {
    const RecursosAtualizacaoMidia &r = RecursosAtualizacao;
    std::string presos;
    if (r.Trabalho) presos += " Trabalho";
    if (r.Embaralhamento) presos += " Embaralhamento";
    if (r.Parametros) presos += " Parametros";
    if (r.ComprovanteGuardado) presos += " ComprovanteGuardado";
    if (r.DescritorEntrada != -1) presos += " DescritorEntrada";
    if (r.DescritorSaida != -1) presos += " DescritorSaida";
    if (r.Fluxo) presos += " Fluxo";
    if (SenhaEmVigor[0]) presos += " SenhaEmVigor";
    if (lpZipUserFunctions) presos += " lpZipUserFunctions";
    if (DescritoresAbertos() != descritoresAntes) presos += " descriptors";
    return presos.empty() ? "" : " [still held:" + presos + "]";
}

// The temporary archive's name in messages, its drawn digits neutral.
std::string Temporario(const std::string &pasta) { return pasta + "\\G_Zuv_<hex>.temp"; }

}  // namespace

TEST(AtualizacaoFalha, FileSizeLimitAtEachWriteStep) {
    // The sizes the update writes: the extended archive, then the new media
    // (learnt from an update of a copy).
    Preparada ensaio;
    size_t arquivoAntigo = LerPartes(ensaio.midia).arquivo.size();
    Atualizacao a = ensaio.Chamada();
    ASSERT_EQ(0, a.Executar()) << a.msg;
    size_t arquivoNovo = LerPartes(ensaio.midia).arquivo.size();
    size_t midiaNova = LerArquivoInteiro(ensaio.midia).size();
    ASSERT_LT(arquivoAntigo + 40000, arquivoNovo);
    ASSERT_LT(arquivoNovo, midiaNova);

    std::string biblioteca = PastaDaBiblioteca();
    struct Caso {
        const char *passo;
        long long limite;
        std::string esperado;   // %m the media, %t the temporary archive, %e the errno text
    } casos[] = {
        {"archive extended", (long long)arquivoAntigo / 2,
         "Erro na compactação do %t\nErro 14: erro ao gravar no arquivo"},
        {"archive extended past the old part", (long long)(arquivoAntigo + arquivoNovo) / 2,
         "Erro na compactação do %t\nErro 14: erro ao gravar no arquivo"},
        {"new media written", (long long)(arquivoNovo + midiaNova) / 2, "Erro de gravação no arquivo %m.\n%e"},
    };
    for (const Caso &k : casos) {
        Preparada p;
        Atualizacao chamada = p.Chamada();
        ResultadoFilho r = ExecutarNoFilho(k.limite, [&](char *msg, int tamMsg) {
            int descritores = DescritoresAbertos();
            int resultado = chamada.Executar();
            snprintf(msg, (size_t)tamMsg, "%s%s", chamada.msg.c_str(), RecursosPresos(descritores).c_str());
            return resultado;
        });
        std::string esperado = k.esperado;
        for (size_t i; (i = esperado.find("%m")) != std::string::npos;) esperado.replace(i, 2, p.midia);
        for (size_t i; (i = esperado.find("%t")) != std::string::npos;) esperado.replace(i, 2, Temporario(biblioteca));
        for (size_t i; (i = esperado.find("%e")) != std::string::npos;) esperado.replace(i, 2, MensagensErrno(EFBIG));
        EXPECT_EQ(1, r.resultado) << k.passo;
        EXPECT_EQ(esperado, TemporarioNeutro(r.msg)) << k.passo;
        EXPECT_EQ(p.resumo, Md5Hex(LerArquivoInteiro(p.midia))) << k.passo;
        EXPECT_EQ(std::vector<std::string>{}, TemporariosDeixados(biblioteca)) << k.passo;
        EXPECT_EQ(std::vector<std::string>{}, TemporariosDeixados(p.pasta.caminho)) << k.passo;
    }
}

TEST(AtualizacaoFalha, FullOrReadOnlyFileSystems) {
    if (geteuid() != 0) GTEST_SKIP() << "mounting a small file system needs root";
    {
        SistemaPequeno teste(1 << 20);
        if (!teste.montado) GTEST_SKIP() << teste.motivo;
    }
    long long tamanhoBiblioteca = (long long)LerArquivoInteiro(std::string(VORMELIO_TEST_BINARY_DIR) + "/libVormelio.so").size();
    ASSERT_GT(tamanhoBiblioteca, 0);

    enum Onde {
        BibliotecaCheia, BibliotecaSomenteLeitura, MidiaCheia, BibliotecaEmOutroSistema, MidiaEmOutroSistema,
        MidiaEmOutraMontagem, MidiaSomenteLeitura
    };
    struct Caso {
        const char *nome;
        Onde onde;
        std::string esperado;   // empty: the update succeeds
    } casos[] = {
        // The library's folder is on another file system than the media, or
        // cannot be written: the temporary files go beside the media.
        {"library folder full", BibliotecaCheia, ""},
        {"library folder read-only", BibliotecaSomenteLeitura, ""},
        // The library beside the media on one file system that holds the
        // extended archive but not the new media as well.
        {"media's file system full", MidiaCheia, "Faltou espaço livre de "},
        {"library on another file system", BibliotecaEmOutroSistema, ""},
        {"media on another file system", MidiaEmOutroSistema, ""},
        // The library's file system, reached through another mount.
        {"media on another mount", MidiaEmOutraMontagem, ""},
        // Read, but not replaced: the complete new media is removed again.
        {"media on a read-only mount", MidiaSomenteLeitura, "Não conseguiu mover %n para %m!\n%s"},
    };
    for (const Caso &k : casos) {
        // The library's folder: the copy's own, or the test program's.
        long long folga = k.onde == BibliotecaCheia ? 16 * 1024 : 32 << 20;
        SistemaPequeno sistemaBiblioteca(tamanhoBiblioteca + folga);
        ASSERT_TRUE(sistemaBiblioteca.montado) << sistemaBiblioteca.motivo;
        bool copiada = k.onde == BibliotecaCheia || k.onde == BibliotecaSomenteLeitura ||
                       k.onde == BibliotecaEmOutroSistema || k.onde == MidiaCheia;
        std::string pastaBiblioteca = copiada ? sistemaBiblioteca.pasta : PastaDaBiblioteca();
        if (copiada) {
            ASSERT_EQ("", CopiarBiblioteca(sistemaBiblioteca.pasta));
        }
        if (k.onde == BibliotecaSomenteLeitura) {
            ASSERT_TRUE(sistemaBiblioteca.SomenteLeitura());
        }

        Preparada p;
        SistemaPequeno sistemaMidia(8 << 20);
        ASSERT_TRUE(sistemaMidia.montado) << sistemaMidia.motivo;
        std::string midia = p.midia;
        if (k.onde == MidiaEmOutroSistema) {
            midia = sistemaMidia.pasta + "/midia.zuv";
            EscreverArquivoInteiro(midia, LerArquivoInteiro(p.midia));
        }
        if (k.onde == MidiaCheia) {
            // Room for the extended archive and half as much again.
            midia = sistemaBiblioteca.pasta + "/midia.zuv";
            EscreverArquivoInteiro(midia, LerArquivoInteiro(p.midia));
            struct statvfs v;
            ASSERT_EQ(0, statvfs(sistemaBiblioteca.pasta.c_str(), &v));
            long long livre = (long long)v.f_bavail * (long long)v.f_frsize;
            long long deixar = (long long)LerArquivoInteiro(p.midia).size() * 3 / 2 + 64 * 1024;
            ASSERT_GT(livre, deixar);
            EscreverArquivoInteiro(sistemaBiblioteca.pasta + "/enchimento", std::string((size_t)(livre - deixar), 'x'));
        }
        std::unique_ptr<MontagemLigada> montagem;
        if (k.onde == MidiaEmOutraMontagem || k.onde == MidiaSomenteLeitura) {
            montagem.reset(new MontagemLigada(p.pasta.caminho));
            ASSERT_TRUE(montagem->montado) << montagem->motivo;
            if (k.onde == MidiaSomenteLeitura) {
                ASSERT_TRUE(montagem->SomenteLeitura());
            }
            midia = montagem->pasta + "/midia.zuv";
        }
        Atualizacao a = p.Chamada();
        a.midia = midia;
        // The copy is loaded in a child of its own: a loaded copy is the
        // library the update finds by its module name.
        int resultado;
        if (copiada) {
            ResultadoFilho r = ExecutarNoFilho(0, [&](char *msg, int tamMsg) {
                BibliotecaCopiada biblioteca(sistemaBiblioteca.pasta);
                int v = biblioteca.Atualizar ? a.Executar(biblioteca.Atualizar) : -2;
                snprintf(msg, (size_t)tamMsg, "%s", biblioteca.Atualizar ? a.msg.c_str() : biblioteca.motivo.c_str());
                return v;
            });
            resultado = r.resultado;
            a.msg = r.msg;
            ASSERT_NE(-2, resultado) << a.msg;
        } else {
            int descritores = DescritoresAbertos();
            resultado = a.Executar();
            EXPECT_EQ("", RecursosPresos(descritores)) << k.nome;
        }

        if (k.esperado.empty()) {
            EXPECT_EQ(0, resultado) << k.nome << ": " << a.msg;
            std::string erro;
            EXPECT_EQ(Md5Hex(LerArquivoInteiro(p.novo)), Md5Hex(LerMembroMidia(midia, "novo.bin", "segredo", &erro)))
                << k.nome << erro;
        } else {
            std::string esperado = k.esperado;
            int numero = k.onde == BibliotecaSomenteLeitura ? EROFS : ENOSPC;
            char sistema[256];
            for (size_t i; (i = esperado.find("%n")) != std::string::npos;) esperado.replace(i, 2, Temporario(pastaBiblioteca) + "2");
            for (size_t i; (i = esperado.find("%s")) != std::string::npos;)
                esperado.replace(i, 2, TextoErroSistema(EROFS, sistema, sizeof sistema));
            for (size_t i; (i = esperado.find("%m")) != std::string::npos;) esperado.replace(i, 2, midia);
            for (size_t i; (i = esperado.find("%t")) != std::string::npos;) esperado.replace(i, 2, Temporario(pastaBiblioteca));
            for (size_t i; (i = esperado.find("%e")) != std::string::npos;) esperado.replace(i, 2, MensagensErrno(numero));
            EXPECT_EQ(1, resultado) << k.nome;
            EXPECT_EQ(esperado, TemporarioNeutro(a.msg).substr(0, esperado.size())) << k.nome;
            EXPECT_EQ(p.resumo, Md5Hex(LerArquivoInteiro(midia))) << k.nome;
        }
        if (k.onde == MidiaEmOutraMontagem) {
            EXPECT_EQ(Md5Hex(LerArquivoInteiro(midia)), Md5Hex(LerArquivoInteiro(p.midia)));
        }
        for (const std::string &pasta : {pastaBiblioteca, sistemaMidia.pasta, p.pasta.caminho})
            EXPECT_EQ(std::vector<std::string>{}, TemporariosDeixados(pasta)) << k.nome << " in " << pasta;
    }
}
