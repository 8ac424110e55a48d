// Updates that are refused: each leaves the old media byte for byte as it
// was, no temporary file and no resource held.
#include <gtest/gtest.h>

#include <string.h>
#include <sys/stat.h>

#include <functional>

#include "common/errno_texts.h"
#include "media/format.h"
#include "media/update.h"
#include "media/generation.h"
#include "media/update_resources.h"
#include "zip/zip_build.h"
#include "update_harness.h"
#include "update_support.h"

namespace {

// The media made stamped: indication '1' and a character in the stamp area.
void Carimbar(const std::string &midia, char indicacao, bool areaPreenchida) {
    std::string bytes = LerArquivoInteiro(midia);
    unsigned char h[TamCabecalhoMidia];
    memcpy(h, bytes.data(), TamCabecalhoMidia);
    // The header is stored scrambled, so its fields can be changed only between this call and
    // EmbaralharCabecalho.
    DesembaralharCabecalho(h);
    char texto[2] = {indicacao, '\0'};
    GravarCampoTexto(h, CampoCarimbo, texto);
    if (areaPreenchida) h[CamposCabecalho[CampoInfoAdicionais].Deslocamento + 200] = 'X';
    // Must come after the field changes and before the scrambling: a stale checksum makes the
    // header count as corrupted.
    GravarCrcCabecalho(h);
    EmbaralharCabecalho(h);
    // As many bytes go in as come out, so the archive behind the header does not move.
    bytes.replace(0, TamCabecalhoMidia, (const char *)h, TamCabecalhoMidia);
    EscreverArquivoInteiro(midia, bytes);
}

}  // namespace

// Runs each refusal against a media written anew, so no case sees the changes of another. After
// the call it compares the message, the media's digest, the folders, the open descriptors and the
// update's global state. Two shorter loops then show the neighbouring inputs that must be
// accepted, so that a check made too strict fails here as well.
TEST(AtualizacaoRecusada, LeavesTheOldMediaAsItWas) {
    PastaTemporaria pasta;
    std::string midia = pasta / "midia.zuv";
    std::string novo = pasta / "novo.txt";
    EscreverArquivoInteiro(novo, "novo");
    EscreverArquivoInteiro(pasta / "a.txt", "outro a");
    ExecutarComando("mkdir " + pasta / "outra");
    EscreverArquivoInteiro(pasta / "outra/novo.txt", "mesmo nome");
    std::vector<MembroTeste> membros = {{"a.txt", "aaa"}, {"b.txt", "bbb"}};
    std::string cem;
    // Numbers 0 to 100 make 101 entries, one above the limit; naming one existing file throughout
    // keeps a missing file from being the reason.
    for (int i = 0; i < 101; i++) cem += novo + ",txt," + std::to_string(i) + ";";

    // The hooks act at three moments: midia changes the description before the file is written,
    // depois changes the bytes on disk, and chamada changes the arguments last. A null hook is
    // skipped. In esperado, %m stands for the media's path and %t for the temporary archive.
    struct Caso {
        const char *nome;
        std::function<void(MidiaTeste &)> midia;      // changes to the old media
        std::function<void(Atualizacao &)> chamada;   // changes to the call
        std::string esperado;
        // The default lets rows without a change on disk leave this field out.
        std::function<void(const std::string &)> depois = nullptr;  // after the media is written
    } casos[] = {
        {"wrong password", nullptr, [](Atualizacao &a) { a.senha = "outra"; }, "Senha da midia e´ invalida."},
        {"password missing", nullptr, [](Atualizacao &a) { a.senha = "  "; }, "Senha da midia e´ invalida."},
        {"password for a media without one", [](MidiaTeste &m) { m.senha = ""; m.zip = CriarZipTeste({{"a.txt", "aaa"}, {"b.txt", "bbb"}}, ""); },
         [](Atualizacao &a) { a.senha = "segredo"; }, "Senha da midia e´ invalida."},
        {"stamped", nullptr, nullptr, "Esta midia ja´ foi carimbada.",
         [](const std::string &m) { Carimbar(m, '1', true); }},
        {"authentication 2", nullptr, [](Atualizacao &a) { a.opcoes = "2"; }, "Tipo de autenticação inválido!"},
        {"authentication 3", nullptr, [](Atualizacao &a) { a.opcoes = "31"; }, "Tipo de autenticação inválido!"},
        {"stamp indication", nullptr, [](Atualizacao &a) { a.opcoes = "12"; }, "Indicação de carimbo inválido!"},
        {"options missing", nullptr, [](Atualizacao &a) { a.opcoes = " "; }, "Faltou informar as opções de funcionamento!"},
        {"key missing", nullptr, [](Atualizacao &a) { a.chave = nullptr; }, "Faltou informar a chave de segurança!"},
        {"wrong key", nullptr, [](Atualizacao &a) { a.chave = "CHAVE-999"; },
         "Arquivo %m com chave de segurança incorreta"},
        {"list missing", nullptr, [](Atualizacao &a) { a.lista = "   "; }, "Faltou informar a lista de arquivos de entrada!"},
        {"list without a file", nullptr, [](Atualizacao &a) { a.lista = ",,,"; }, "Não forneceu arquivos de entrada!."},
        {"input missing", nullptr, [&](Atualizacao &a) { a.lista = pasta / "falta.txt,txt"; },
         "Não existe o arquivo " + pasta / "falta.txt" + " !"},
        {"extension missing", nullptr, [&](Atualizacao &a) { a.lista = novo; },
         "Faltou informar a extensão no destino para o arquivo " + novo + "!"},
        {"101 entries", nullptr, [&](Atualizacao &a) { a.lista = cem; }, "Excesso de arquivos de entrada! O limite é 100."},
        {"receipt missing", nullptr, [&](Atualizacao &a) { a.comprovante = "/nao/existe.txt"; },
         "Não existe o arquivo /nao/existe.txt !"},
        {"UF missing", nullptr, [](Atualizacao &a) { a.classe = ""; a.uf = " "; }, "Faltou informar a UF de destino!"},
        {"description missing", [](MidiaTeste &m) { m.classe = "CL_ESPECIAL"; },
         [](Atualizacao &a) { a.classe = "CL_ESPECIAL"; a.descricao = " "; }, "Faltou informar a descrição do documento!"},
        {"media missing", nullptr, [&](Atualizacao &a) { a.midia = pasta / "nao.zuv"; }, "Não achou " + pasta / "nao.zuv" + " !"},
        {"corrupted archive", nullptr, nullptr, "Erro na assinatura do arquivo %m",
         [](const std::string &m) {
             std::string b = LerArquivoInteiro(m);
             // Flips one bit near the end of the file, behind the header, so the header still
             // passes its CRC and the archive's signature check has to notice. XOR with 1 changes
             // the byte whatever its value.
             b[b.size() - 30] ^= 1;
             EscreverArquivoInteiro(m, b);
         }},
        {"corrupted header", nullptr, nullptr, "Cabeçalho com erro de CRC no arquivo %m",
         [](const std::string &m) {
             std::string b = LerArquivoInteiro(m);
             // This byte lies in the header, so the CRC check reports it.
             b[300] ^= 1;
             EscreverArquivoInteiro(m, b);
         }},
        // A new file named as an old member takes its place in the archive;
        // the lists then name more files than the archive holds.
        {"name of an old member", nullptr, [&](Atualizacao &a) { a.lista = pasta / "a.txt,txt"; },
         "Erro na gravação da mídia. Refaça a operação!"},
        {"one name twice", nullptr, [&](Atualizacao &a) { a.lista = novo + ",txt,1;" + pasta / "outra/novo.txt,txt,2"; },
         "Erro na compactação do %t\nErro 16: linha de comando errada"},
    };

    std::string biblioteca = PastaDaBiblioteca();
    // Without the folder, the search for leftover temporary files below would look in the wrong
    // place.
    ASSERT_NE("", biblioteca);
    char temporario[1200];
    snprintf(temporario, sizeof temporario, "%s\\G_Zuv_<hex>.temp", biblioteca.c_str());
    for (const Caso &k : casos) {
        MidiaTeste m = MidiaComMembros(membros);
        if (k.midia) k.midia(m);
        GravarMidia(midia, m);
        if (k.depois) k.depois(midia);
        // Taken after both media hooks, so a media damaged or stamped on purpose is compared with
        // that state and not with the intact one.
        std::string resumo = Md5Hex(LerArquivoInteiro(midia));
        Atualizacao a;
        // A valid call by default; chamada then spoils what the case is about.
        a.lista = novo + ",txt,1";
        a.midia = midia;
        if (k.chamada) k.chamada(a);
        int descritores = DescritoresAbertos();

        EXPECT_EQ(1, a.Executar()) << k.nome;
        std::string esperado = k.esperado;
        // Uses the call's path, since the "media missing" case points it elsewhere. The loop
        // searches from the start again after each replacement, so it ends only because the
        // inserted path holds no %m itself.
        for (size_t p; (p = esperado.find("%m")) != std::string::npos;) esperado.replace(p, 2, a.midia);
        for (size_t p; (p = esperado.find("%t")) != std::string::npos;) esperado.replace(p, 2, temporario);
        EXPECT_EQ(esperado, TemporarioNeutro(a.msg)) << k.nome;
        // The "media missing" case names a file that does not exist; for it the digest comparison
        // is skipped.
        if (ArquivoExiste(a.midia)) {
            EXPECT_EQ(resumo, Md5Hex(LerArquivoInteiro(midia))) << k.nome;
        }
        // Both folders are searched because the temporary files can be made beside the library or
        // beside the media.
        EXPECT_EQ(std::vector<std::string>{}, TemporariosDeixados(biblioteca)) << k.nome;
        EXPECT_EQ(std::vector<std::string>{}, TemporariosDeixados(pasta.caminho)) << k.nome;
        EXPECT_EQ(descritores, DescritoresAbertos()) << k.nome;
        // These are globals that outlive the call: null or -1 means released. Something left here
        // would carry over into the next case's update.
        EXPECT_EQ(nullptr, RecursosAtualizacao.Trabalho) << k.nome;
        EXPECT_EQ(nullptr, RecursosAtualizacao.Parametros) << k.nome;
        EXPECT_EQ(nullptr, RecursosAtualizacao.ComprovanteGuardado) << k.nome;
        EXPECT_EQ(nullptr, RecursosAtualizacao.Embaralhamento) << k.nome;
        EXPECT_EQ(nullptr, RecursosAtualizacao.Fluxo) << k.nome;
        EXPECT_EQ(-1, RecursosAtualizacao.DescritorEntrada) << k.nome;
        EXPECT_EQ(-1, RecursosAtualizacao.DescritorSaida) << k.nome;
        EXPECT_EQ(nullptr, lpZipUserFunctions) << k.nome;
        EXPECT_STREQ("", SenhaEmVigor) << k.nome;
    }

    // Passwords that match: absent for a media without one, equal but for
    // blanks for a media with one (whose own password keeps keying it).
    struct Senha {
        // The password the media is made with; dada is the one passed to the update.
        const char *daMidia;
        const char *dada;
    } senhas[] = {{"", nullptr}, {"", ""}, {"", "   "}, {"segredo", "segredo"}, {"segredo", "  segredo "}};
    for (const Senha &s : senhas) {
        MidiaTeste m = MidiaComMembros(membros, s.daMidia);
        GravarMidia(midia, m);
        Atualizacao a;
        a.lista = novo + ",txt,1";
        a.midia = midia;
        a.senha = s.dada;
        EXPECT_EQ(0, a.Executar()) << s.daMidia << "/" << (s.dada ? s.dada : "null") << ": " << a.msg;
        // Reads with the media's own password, not the one given: after an update with "  segredo
        // " the members must still open with "segredo". A media without a password is read with
        // null.
        const char *leitura = s.daMidia[0] ? s.daMidia : nullptr;
        EXPECT_EQ("novo", LerMembroMidia(midia, "novo.txt", leitura)) << s.daMidia;
        // An old member must survive the update and open with the same password as the new one.
        EXPECT_EQ("aaa", LerMembroMidia(midia, "a.txt", leitura)) << s.daMidia;
    }

    // The stamp counts only with both parts: either alone is updated.
    for (auto [indicacao, area] : {std::pair<char, bool>{'1', false}, {' ', true}}) {
        // Writes a fresh media for each half of the stamp, since the first pass has already
        // updated and marked the previous one.
        GravarMidia(midia, MidiaComMembros(membros));
        Carimbar(midia, indicacao, area);
        Atualizacao a;
        a.lista = novo + ",txt,1";
        a.midia = midia;
        EXPECT_EQ(0, a.Executar()) << indicacao << area << ": " << a.msg;
    }
}

// A read-only media is not replaced, as the system's own move refuses it:
// the update fails with the move's message and leaves it as it was.
TEST(AtualizacaoRecusada, ReadOnlyMediaIsNotReplaced) {
    PastaTemporaria pasta;
    std::string midia = pasta / "midia.zuv";
    std::string novo = pasta / "novo.txt";
    EscreverArquivoInteiro(novo, "novo");
    GravarMidia(midia, MidiaComMembros({{"a.txt", "aaa"}}));
    // On Linux a rename depends on the folder's permissions and not on the file's, so the plain
    // system call would replace this file. The refusal has to come from the update itself, which
    // also makes the test hold for root.
    ASSERT_EQ(0, chmod(midia.c_str(), 0444));
    std::string resumo = Md5Hex(LerArquivoInteiro(midia));
    Atualizacao a;
    a.lista = novo + ",txt,1";
    a.midia = midia;
    EXPECT_EQ(1, a.Executar());
    // Position 0 means the message starts with this text; the rest contains a temporary name that
    // differs from run to run.
    EXPECT_EQ(0u, a.msg.find("Não conseguiu mover ")) << a.msg;
    EXPECT_EQ(resumo, Md5Hex(LerArquivoInteiro(midia)));
    struct stat st;
    ASSERT_EQ(0, stat(midia.c_str(), &st));
    // The mask removes the file type bits and leaves the permissions, which must also be as
    // before.
    EXPECT_EQ(0444u, st.st_mode & 07777);
    EXPECT_EQ(std::vector<std::string>{}, TemporariosDeixados(pasta.caminho));
}

// This form takes one path and one extension and turns them into a list with number 0, kept in the
// global ListaAtualizacao where the test reads it. Nothing in the call supplies a password, so a
// protected media is refused and the same call succeeds once the media has none.
TEST(AtualizacaoRecusada, OneFileFormServesOnlyMediaWithoutPassword) {
    PastaTemporaria pasta;
    std::string midia = pasta / "midia.zuv";
    MidiaTeste m = MidiaComMembros({{"a.txt", "aaa"}});
    m.classe = "CL_ESPECIAL";
    GravarMidia(midia, m);
    std::string resumo = Md5Hex(LerArquivoInteiro(midia));
    std::string novo = pasta / "novo.txt";
    EscreverArquivoInteiro(novo, "novo");
    // The interface takes char pointers that are not const; the cast only satisfies the types, and
    // writing through a pointer to a literal would be undefined.
    auto p = [](const char *s) { return const_cast<char *>(s); };

    char msg[300];
    // The media has a password here too, yet the blank UF is what gets reported: the arguments are
    // checked before the media's password.
    EXPECT_EQ(1, AtualizarMidiaZUV(p(novo.c_str()), p("txt"), p(midia.c_str()), nullptr, p("NFE"), p("d"),
                                   p("CHAVE-123"), p("1"), nullptr, nullptr, nullptr, p(" "), nullptr, msg,
                                   sizeof msg));
    EXPECT_STREQ("Faltou informar a UF de destino!", msg);
    // The list is built even though the call is then refused.
    EXPECT_EQ(novo + ",txt,0", std::string(ListaAtualizacao));

    // With a valid UF the call gets as far as the password check.
    EXPECT_EQ(1, AtualizarMidiaZUV(p(novo.c_str()), p("xml"), p(midia.c_str()), nullptr, p("NFE"), p("d"),
                                   p("CHAVE-123"), p("1"), nullptr, nullptr, nullptr, p("SP"), nullptr, msg,
                                   sizeof msg));
    EXPECT_STREQ("Senha da midia e´ invalida.", msg);
    // The new extension shows that the list is built again for each call and not kept from the
    // last one.
    EXPECT_EQ(novo + ",xml,0", std::string(ListaAtualizacao));
    // One comparison covers both refused calls, as the digest was taken before the first.
    EXPECT_EQ(resumo, Md5Hex(LerArquivoInteiro(midia)));

    // Without a password the same call updates the media.
    m = MidiaComMembros({{"a.txt", "aaa"}}, "");
    m.classe = "CL_ESPECIAL";
    GravarMidia(midia, m);
    // Same arguments as the refused call above; only the media differs, so the password alone
    // explains the different result.
    EXPECT_EQ(0, AtualizarMidiaZUV(p(novo.c_str()), p("xml"), p(midia.c_str()), nullptr, p("NFE"), p("d"),
                                   p("CHAVE-123"), p("1"), nullptr, nullptr, nullptr, p("SP"), nullptr, msg,
                                   sizeof msg))
        << msg;
    std::string erro;
    char *semSenha = nullptr;
    PastaTemporaria destino;
    // Reads the new member back through the library's own function with a null password, into a
    // separate folder so that the extracted file cannot be confused with the input.
    EXPECT_EQ(0, InfoMidiaZUV_ObterArquivo(p(midia.c_str()), p("CL_ESPECIAL"), p("NFE"), p("CHAVE-123"), semSenha,
                                           p("novo.txt"), p((destino / "n").c_str()), msg, sizeof msg))
        << msg;
    EXPECT_EQ("novo", LerArquivoInteiro(destino / "n"));
}
