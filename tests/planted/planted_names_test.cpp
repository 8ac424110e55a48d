// Names another local user can plant where the library makes a file: in a
// folder where anyone may create names (mode 1777, as /tmp), every export
// that creates a file meets a symbolic link to a victim, a hard link to it,
// a FIFO, a dangling link or another user's file at that name. The victim
// stays as it was, no call hangs (an alarm bounds them), and the call either
// fails with its message for a failed create, or succeeds where the planted
// name is not the file's own or is one the caller may replace.
#include <gtest/gtest.h>

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "Vormelio.h"
#include "support/certificates.h"
#include "support/fixtures.h"

namespace {

// Serves as both user id and group id for planted names, so handing a name over to it needs root.
const uid_t Outro = 65534;

// The order matters: these values index NomesPlantio and Lugar::sucesso, and the test loop runs
// from LinkVitima to Alheio. A new kind has to be added in all of these places, and the loop bound
// moved if it comes after Alheio.
enum Plantio { LinkVitima, LinkDuro, Fifo, LinkPendente, Alheio };
const char *const NomesPlantio[] = {"symbolic link to a victim", "hard link to a victim", "FIFO",
                                    "dangling link", "another user's file"};

// Built anew for each place and kind of plant, so a name left by one round cannot affect the next.
// The victim and the missing target lie in base, outside the folder open to anyone.
struct Cenario {
    PastaTemporaria base;
    std::string publica, entrada, vitima, nada;
    Cenario() {
        publica = base / "publica";
        entrada = base / "entrada";
        vitima = base / "vitima";
        nada = base / "nada";
        mkdir(publica.c_str(), 0755);
        // A separate chmod, because mkdir applies the creation mask: with a mask of 022, asking
        // for 0777 would give 0755.
        chmod(publica.c_str(), 01777);
        mkdir(entrada.c_str(), 0755);
        EscreverArquivoInteiro(vitima, "vitima\n");
        // Set exactly, whatever the mask, because ConferirIntactos compares these bits.
        chmod(vitima.c_str(), 0640);
        EscreverArquivoInteiro(entrada + "/a.txt", "conteudo a\n");
    }
    // Leaves r nonzero when a step fails. The || stops at the first failure, so errno still
    // belongs to that step when the message is built.
    void Plantar(Plantio p, const std::string &nome) const {
        int r = 0;
        switch (p) {
        // lchown changes the owner of the link itself; chown would follow it and give the victim
        // away.
        case LinkVitima: r = symlink(vitima.c_str(), nome.c_str()) || lchown(nome.c_str(), Outro, Outro); break;
        // No change of owner here: both names share one inode, so it would change the victim as
        // well.
        case LinkDuro: r = link(vitima.c_str(), nome.c_str()); break;
        // With no reader on the other end, a plain blocking open for writing would wait forever,
        // which is what the alarm in the test is for.
        case Fifo: r = mkfifo(nome.c_str(), 0666) || chown(nome.c_str(), Outro, Outro); break;
        // chown would fail here with ENOENT, since the link's target does not exist.
        case LinkPendente: r = symlink(nada.c_str(), nome.c_str()) || lchown(nome.c_str(), Outro, Outro); break;
        case Alheio:
            EscreverArquivoInteiro(nome, "alheio\n");
            r = chmod(nome.c_str(), 0666) || chown(nome.c_str(), Outro, Outro);
            break;
        }
        // A failed ASSERT returns from this method only; the caller goes on with its round,
        // already marked as failed.
        ASSERT_EQ(0, r) << nome << ": " << strerror(errno);
    }
    // The victim as it was, nothing made where the dangling link points,
    // and another user's file as that user left it.
    void ConferirIntactos(Plantio p, const std::string &nome) const {
        // Read by the victim's own path, so a write that went through a link at the planted name
        // shows up here.
        EXPECT_EQ("vitima\n", LerArquivoInteiro(vitima));
        struct stat st;
        ASSERT_EQ(0, stat(vitima.c_str(), &st));
        EXPECT_EQ(0640u, st.st_mode & 07777);
        EXPECT_FALSE(ArquivoExiste(nada));
        // Only this kind has its planted name checked. With a hard link, for instance, a
        // successful call may have put a new file at that name.
        if (p == Alheio) {
            // lstat, so that a link put in place of the file would be seen as itself and not as
            // its target.
            ASSERT_EQ(0, lstat(nome.c_str(), &st));
            EXPECT_EQ(Outro, st.st_uid);
            EXPECT_EQ("alheio\n", LerArquivoInteiro(nome));
        }
    }
};

struct Resultado {
    int codigo;
    std::string msg;
};

// The library takes non-const char pointers. The result is valid only while the string lives; a
// temporary such as P(a + b) lasts until the end of the full call expression, which is enough for
// these calls.
char *P(const std::string &s) { return const_cast<char *>(s.c_str()); }
char *P(const char *s) { return const_cast<char *>(s); }

Resultado Gerar(const std::string &lista, const std::string &saida, const char *senha = "segredo") {
    // Starts empty, so a failing call that writes no message is caught by the test's check for a
    // non-empty one.
    char msg[2000] = "";
    int r = VormelioEx(P(lista), P(saida), nullptr, P("CL_PADRAO"), P("NFE"), P("Notas"), P("chave"),
                       P("1"), P("01"), P("02"), P("03"), P("SP"), nullptr, P(senha), msg, sizeof msg);
    return {r, msg};
}

Resultado Atualizar(const std::string &lista, const std::string &midia) {
    char msg[2000] = "";
    int r = AtualizarMidiaZuvEx(P(lista), P(midia), nullptr, P("CL_PADRAO"), P("NFE"), P("Notas"),
                                P("chave"), P("1"), P("01"), P("02"), P("04"), P("SP"), nullptr,
                                P("segredo"), msg, sizeof msg);
    return {r, msg};
}

// A place where a call makes a file: what the call is, where the planted
// name goes, and whether the call may succeed over each kind of plant.
struct Lugar {
    const char *nome;
    // A function and not a fixed path, because the folders change with each Cenario. The path may
    // hold the marker <pid>, which the loop handles apart.
    std::function<std::string(const Cenario &)> alvo;
    // Receives the planted path, and ignores it where the call is not told that name directly.
    std::function<Resultado(const Cenario &, const std::string &alvo)> chamar;
    bool sucesso[5];  // per Plantio
};

// Generated on first use and then reused within the same Cenario. It lies in base and not in the
// public folder, so the planted name is not in its way even though chamar runs after the planting.
std::string MidiaPronta(const Cenario &c) {
    std::string midia = c.base / "m.zuv";
    if (!ArquivoExiste(midia)) {
        Resultado r = Gerar(c.entrada + "/a.txt,txt", midia);
        // EXPECT and not ASSERT, because ASSERT needs a function that returns void.
        EXPECT_EQ(0, r.codigo) << r.msg;
    }
    return midia;
}

// Lower case without padding: 255 gives "ff".
std::string Hex(unsigned n) {
    char t[16];
    snprintf(t, sizeof t, "%x", n);
    return t;
}

TEST(NomesPlantados, EveryPlaceThatCreatesAFile) {
    if (geteuid() != 0) GTEST_SKIP() << "planting another user's names needs root";
    CertificadoGerado certificado = GerarCertificado(OpcoesCertificado{});
    PastaTemporaria loja;
    RepositorioTemporario repositorio(loja.caminho);
    repositorio.Adicionar("assinante.pem", certificado);

    const Lugar lugares[] = {
        {"the log",
         [](const Cenario &c) { return c.publica + "/Vormelio_<pid>.LOG"; },
         // Run by the loop below in a process of its own.
         [](const Cenario &, const std::string &) { return Resultado{1, ""}; },
         {false, false, false, false, false}},
        {"the signature file's name in the output's folder",
         [](const Cenario &c) { return c.publica + "/a.txt.p7b"; },
         [&](const Cenario &c, const std::string &) {
             // The fourth field is the fingerprint of the certificate added to the repository
             // above, which makes this a signed entry and brings the .p7b name into play.
             return Gerar(c.entrada + "/a.txt,txt,1," + certificado.sha1Hex, c.publica + "/m.zuv");
         },
         {true, true, true, true, true}},
        {"the output of a generation",
         [](const Cenario &c) { return c.publica + "/m.zuv"; },
         [](const Cenario &c, const std::string &alvo) { return Gerar(c.entrada + "/a.txt,txt", alvo); },
         {false, false, false, false, false}},
        {"the plain archive of a generation without password",
         [](const Cenario &c) { return c.publica + "/m.zip"; },
         [](const Cenario &c, const std::string &alvo) { return Gerar(c.entrada + "/a.txt,txt", alvo, ""); },
         {false, false, false, false, false}},
        {"the temporary archive of a generation, under its former name",
         [](const Cenario &c) { return c.publica + "/G_Zuv_" + Hex((unsigned)getpid()) + ".temp"; },
         [](const Cenario &c, const std::string &) { return Gerar(c.entrada + "/a.txt,txt", c.publica + "/m.zuv"); },
         {true, true, true, true, true}},
        {"the temporaries of an update, under their former names",
         [](const Cenario &c) { return c.publica + "/G_Zuv_" + Hex((unsigned)getpid()) + ".temp2"; },
         [](const Cenario &c, const std::string &) {
             // The update runs on a copy in the public folder. It runs in this same process, so
             // the getpid() in the planted name is the id of the process making the call.
             std::string midia = c.publica + "/u.zuv";
             EscreverArquivoInteiro(midia, LerArquivoInteiro(MidiaPronta(c)));
             EscreverArquivoInteiro(c.entrada + "/b.txt", "conteudo b\n");
             return Atualizar(c.entrada + "/b.txt,txt", midia);
         },
         {true, true, true, true, true}},
        {"a member handed out into a file",
         [](const Cenario &c) { return c.publica + "/saida.txt"; },
         [](const Cenario &c, const std::string &alvo) {
             char msg[2000] = "";
             int r = InfoMidiaZUV_ObterArquivo(P(MidiaPronta(c)), P("CL_PADRAO"), P("NFE"), P("chave"), P("segredo"),
                                               P("a.txt"), P(alvo), msg, sizeof msg);
             // On success the name must hold the member's content while ConferirIntactos still
             // finds "vitima" in the victim. For a hard link both can hold only if the name was
             // given a new file instead of being written through.
             if (r == 0) {
                 EXPECT_EQ("conteudo a\n", LerArquivoInteiro(alvo));
             }
             return Resultado{r, msg};
         },
         {false, true, false, false, false}},
        {"a member extracted into a folder",
         [](const Cenario &c) { return c.publica + "/a.txt"; },
         [](const Cenario &c, const std::string &alvo) {
             char msg[2000] = "";
             int tamanho = 0;
             int r = DescompactaMidiaZuvEx(P(MidiaPronta(c)), P(c.publica), nullptr, nullptr, nullptr,
                                           P("segredo"), 0, nullptr, &tamanho, nullptr, nullptr, nullptr,
                                           nullptr, nullptr, nullptr, nullptr, nullptr, 0, msg, sizeof msg);
             if (r == 0) {
                 EXPECT_EQ("conteudo a\n", LerArquivoInteiro(alvo));
             }
             return Resultado{r, msg};
         },
         {false, true, false, false, false}},
        {"CopiarArquivo",
         [](const Cenario &c) { return c.publica + "/copia.txt"; },
         [](const Cenario &c, const std::string &alvo) {
             char msg[2000] = "";
             int r = CopiarArquivo(P(c.entrada + "/a.txt"), P(alvo), 0, msg, sizeof msg);
             if (r == 0) {
                 EXPECT_EQ("conteudo a\n", LerArquivoInteiro(alvo));
             }
             return Resultado{r == 0 ? 0 : 1, msg};
         },
         {false, true, false, false, false}},
        {"MoverArquivo",
         [](const Cenario &c) { return c.publica + "/movido.txt"; },
         [](const Cenario &c, const std::string &alvo) {
             char msg[2000] = "";
             int r = MoverArquivo(P(c.entrada + "/a.txt"), P(alvo), msg, sizeof msg);
             // All kinds are expected to fail here, so the source must still exist: a refused move
             // may not lose the file.
             EXPECT_TRUE(ArquivoExiste(c.entrada + "/a.txt"));
             return Resultado{r == 0 ? 0 : 1, msg};
         },
         {false, false, false, false, false}},
        {"a record file",
         [](const Cenario &c) { return c.publica + "/registros.dat"; },
         [](const Cenario &, const std::string &alvo) {
             char msg[2000] = "";
             int r = CriarArquivoEncripto(P(alvo), msg, sizeof msg);
             // The close call takes no handle, so the open record file is state kept by the
             // library; closing it keeps it out of the next round.
             if (r == 0) FecharArquivoEncripto();
             return Resultado{r == 0 ? 0 : 1, msg};
         },
         {false, false, false, false, false}},
    };

    for (const Lugar &l : lugares) {
        for (int p = LinkVitima; p <= Alheio; p++) {
            SCOPED_TRACE(std::string(l.nome) + " over " + NomesPlantio[p]);
            Cenario c;
            std::string alvo = l.alvo(c);
            // The log's name holds the id of the process that opens it.
            std::string::size_type marca = alvo.find("<pid>");
            bool doLog = marca != std::string::npos;
            if (!doLog) c.Plantar((Plantio)p, alvo);
            // SIGALRM's default action ends the process, so a call blocked on a FIFO stops the run
            // instead of hanging it.
            alarm(60);
            Resultado r{0, ""};
            if (doLog) {
                // Planted by the child for its own id, just before its log opens.
                std::string erros = c.base / "stderr";
                // Empties the buffers before the fork; otherwise the child would hold a copy of
                // pending output that could be printed twice.
                fflush(nullptr);
                pid_t filho = fork();
                if (filho == 0) {
                    // 5 is the length of "<pid>": for process 4321 the name becomes
                    // Vormelio_4321.LOG. Only the child's copy of alvo changes; the parent's keeps
                    // the marker.
                    alvo.replace(marca, 5, std::to_string(getpid()));
                    c.Plantar((Plantio)p, alvo);
                    // Set in the child alone, so the parent's environment stays as it was for the
                    // other places.
                    setenv("DIRLOG", c.publica.c_str(), 1);
                    int d = open(erros.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
                    // Sends the child's standard error to a file, from which the parent reads the
                    // log's complaint after the child ends.
                    dup2(d, 2);
                    EventoLog(0, P("linha"));
                    c.ConferirIntactos((Plantio)p, alvo);
                    // Failures recorded in the child are not seen by the parent's test, so they
                    // travel as exit code 3. _exit runs no destructors, which leaves the Cenario
                    // to the parent, who still uses it.
                    _exit(testing::Test::HasFailure() ? 3 : 0);
                }
                int status = 0;
                waitpid(filho, &status, 0);
                EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
                r.msg = LerArquivoInteiro(erros);
                // EventoLog's outcome is judged by its error code on standard error: found means
                // the log was refused, which is what the table expects for all five kinds.
                r.codigo = r.msg.find("E#C0503") == std::string::npos ? 0 : 1;
            } else {
                r = l.chamar(c, alvo);
            }
            alarm(0);
            if (l.sucesso[p]) {
                EXPECT_EQ(0, r.codigo) << r.msg;
            } else {
                EXPECT_NE(0, r.codigo);
                EXPECT_NE("", r.msg);
            }
            // For the log the child has already checked, as only it knows the finished name.
            if (!doLog) c.ConferirIntactos((Plantio)p, alvo);
        }
    }
}

}  // namespace

namespace {

// A media name that is a FIFO (with or without a writer) or a device is
// refused at once with the reader's open-failure message.
TEST(NomesPlantados, ReadingRefusesWhatIsNoRegularFile) {
    PastaTemporaria pasta;
    const std::string fifo = pasta / "m.zuv";
    ASSERT_EQ(0, mkfifo(fifo.c_str(), 0666));
    // This FIFO has no writer, so a plain blocking open for reading would wait; the alarm bounds
    // that, and also an endless read of /dev/zero.
    alarm(30);
    for (const std::string &midia : {fifo, std::string("/dev/zero")}) {
        SCOPED_TRACE(midia);
        char msg[2000] = "";
        int tamanho = 0;
        VormelioLong r = DescompactaMidiaZuvEx(P(midia), nullptr, nullptr, nullptr, nullptr, P("segredo"), 0,
                                               nullptr, &tamanho, nullptr, nullptr, nullptr, nullptr, nullptr,
                                               nullptr, nullptr, nullptr, 0, msg, sizeof msg);
        EXPECT_EQ(1, r);
        // rfind with position 0 can match only at the start, so it returns 0 when the message
        // begins with this text and npos otherwise; whatever follows the first line is left free.
        EXPECT_EQ(0u, std::string(msg).rfind("Erro ao tentar abrir o arquivo " + midia + ".\n", 0)) << msg;
    }
    alarm(0);
}

}  // namespace
