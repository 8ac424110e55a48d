// Updates that succeed: new members beside the old ones, read back through
// the reader and through Info-ZIP, the appended record, the receipt and the
// header fields, and repeated updates.
#include <gtest/gtest.h>
#include <zip.h>

#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "media/format.h"
#include "media/generation.h"
#include "media/update_resources.h"
#include "zip/zip_build.h"
#include "update_harness.h"
#include "update_support.h"

namespace {

// Each test gets its own folder and a freshly written media, because googletest builds a new
// fixture object for every test. A test may therefore move, rebuild or update the media without
// affecting the others.
class AtualizacaoMidia : public ::testing::Test {
  protected:
    PastaTemporaria pasta;
    std::string midia;
    // One member compresses well and the other hardly at all, so both kinds of stored data have to
    // survive an update.
    std::vector<MembroTeste> antigos = {{"a.txt", std::string(3000, 'a') + "fim"},
                                        {"b.bin", BytesAleatorios(40000, 1)}};
    void SetUp() override {
        midia = pasta / "midia.zuv";
        GravarMidia(midia, MidiaComMembros(antigos));
    }
    std::string NovoArquivo(const std::string &nome, const std::string &bytes) {
        EscreverArquivoInteiro(pasta / nome, bytes);
        return pasta / nome;
    }
    Atualizacao Chamada(const std::string &lista) {
        Atualizacao a;
        a.lista = lista;
        a.midia = midia;
        return a;
    }
    // The update works with state global to the process, so a leftover would reach the next call.
    // This checks both folders for temporary files and then that the buffers are null, the
    // descriptors -1, the password in force empty and the zip callbacks unset.
    void EsperarSemResiduos() {
        EXPECT_EQ(std::vector<std::string>{}, TemporariosDeixados(PastaDaBiblioteca()));
        EXPECT_EQ(std::vector<std::string>{}, TemporariosDeixados(pasta.caminho));
        EXPECT_EQ(nullptr, RecursosAtualizacao.Trabalho);
        EXPECT_EQ(nullptr, RecursosAtualizacao.Embaralhamento);
        EXPECT_EQ(nullptr, RecursosAtualizacao.Parametros);
        EXPECT_EQ(nullptr, RecursosAtualizacao.ComprovanteGuardado);
        EXPECT_EQ(-1, RecursosAtualizacao.DescritorEntrada);
        EXPECT_EQ(-1, RecursosAtualizacao.DescritorSaida);
        EXPECT_EQ(nullptr, RecursosAtualizacao.Fluxo);
        EXPECT_STREQ("", SenhaEmVigor);
        EXPECT_EQ(nullptr, lpZipUserFunctions);
    }
};

// Splits at CR LF and drops text after the last one, so a line without its terminator lowers the
// count that the tests compare. Empty lines are kept: "a\r\n\r\n" gives "a" and "", which matters
// because null arguments are recorded as empty lines.
std::vector<std::string> Linhas(const std::string &area) {
    std::vector<std::string> linhas;
    size_t inicio = 0, cr;
    while ((cr = area.find("\r\n", inicio)) != std::string::npos) {
        linhas.push_back(area.substr(inicio, cr - inicio));
        inicio = cr + 2;
    }
    return linhas;
}

// Cuts a field out by the library's own offset and width table and keeps its padding, so expected
// values must include the trailing spaces.
std::string Campo(const std::string &cabecalho, CampoCabecalho campo) {
    return cabecalho.substr((size_t)CamposCabecalho[campo].Deslocamento,
                            (size_t)CamposCabecalho[campo].Largura);
}

// The member's stored bytes (compressed and encrypted) as the archive holds them.
std::string BytesGuardados(const std::string &arquivo, const std::string &nome) {
    PastaTemporaria p;
    EscreverArquivoInteiro(p / "a.zip", arquivo);
    int erro = 0;
    zip_t *za = zip_open((p / "a.zip").c_str(), ZIP_RDONLY, &erro);
    if (!za) return "<sem arquivo>";
    // The markers for an archive that does not open and for a member that is not found differ, so
    // a failed comparison tells which one happened.
    std::string bytes = "<sem membro>";
    zip_stat_t st;
    if (zip_stat(za, nome.c_str(), 0, &st) == 0) {
        // ZIP_FL_ENCRYPTED makes libzip hand out the raw stored data without decrypting or
        // inflating it. No password is needed, and the length to read is comp_size, not the
        // original size.
        zip_file_t *f = zip_fopen(za, nome.c_str(), ZIP_FL_ENCRYPTED);
        if (f) {
            bytes.assign((size_t)st.comp_size, '\0');
            zip_int64_t n = zip_fread(f, &bytes[0], st.comp_size);
            // A short read shrinks the result and a failed one empties it, so no filler zeros
            // enter the comparison.
            bytes.resize(n < 0 ? 0 : (size_t)n);
            zip_fclose(f);
        }
    }
    zip_close(za);
    return bytes;
}

}  // namespace

TEST_F(AtualizacaoMidia, AddsFilesBesideTheOldMembers) {
    std::string c = NovoArquivo("c.txt", std::string(20000, 'c'));
    std::string d = NovoArquivo("d.bin", BytesAleatorios(30000, 2));
    // The archive part has to be taken before the call, since the update replaces the media that
    // it is read from.
    std::string antes = LerPartes(midia).arquivo;
    // Counted before the update and again after it, so a descriptor left open by the call shows as
    // a difference.
    int descritores = DescritoresAbertos();

    Atualizacao a = Chamada(c + ",txt,7;" + d + ",bin,8");
    ASSERT_EQ(0, a.Executar()) << a.msg;
    EXPECT_EQ("", a.msg);
    EsperarSemResiduos();
    EXPECT_EQ(descritores, DescritoresAbertos());

    // Through the reader: every member, old and new, byte for byte.
    std::vector<MembroTeste> todos = antigos;
    todos.push_back({"c.txt", LerArquivoInteiro(c)});
    todos.push_back({"d.bin", LerArquivoInteiro(d)});
    for (const MembroTeste &m : todos) {
        std::string erro;
        EXPECT_EQ(Md5Hex(m.bytes), Md5Hex(LerMembroMidia(midia, m.nome, "segredo", &erro))) << m.nome << ": " << erro;
    }

    // The old members are kept as stored, not compressed or encrypted again.
    PartesLidas depois = LerPartes(midia);
    for (const MembroTeste &m : antigos) {
        std::string guardado = BytesGuardados(antes, m.nome);
        // The marker "<sem membro>" is exactly 12 characters long, so a member missing from both
        // archives fails here instead of comparing equal to itself.
        EXPECT_GT(guardado.size(), 12u);
        EXPECT_EQ(Md5Hex(guardado), Md5Hex(BytesGuardados(depois.arquivo, m.nome))) << m.nome;
    }

    // One more record of 14 lines, the update's own values.
    std::vector<std::string> linhas = Linhas(depois.parametros);
    // The builder's record and the appended one have 14 lines each, which makes 28. The new record
    // is therefore the lines from index 14 on.
    ASSERT_EQ(28u, linhas.size());
    std::vector<std::string> registro(linhas.begin() + 14, linhas.end());
    // The values stand in the order of the call's arguments. The receipt and the additional
    // information were null and appear as empty lines, the third and the thirteenth.
    EXPECT_EQ((std::vector<std::string>{a.lista, midia, "", "CL_PADRAO", "NFE", "descricao nova",
                                        "CHAVE-123", "1", "04", "05", "06", "RJ", "", "segredo"}),
              registro);

    // The header's argument fields and the library's version.
    const std::string &h = depois.cabecalho;
    EXPECT_EQ("1", Campo(h, CampoAutenticacao));
    EXPECT_EQ(" ", Campo(h, CampoCarimbo));
    EXPECT_EQ("descricao nova", Campo(h, CampoDescricao));
    EXPECT_EQ("04", Campo(h, CampoVersaoMaior));
    EXPECT_EQ("RJ", Campo(h, CampoUFDestino));
    char versao[16] = "";
    char msg[200] = "";
    ASSERT_EQ(0, VersaoVormelio(versao, msg, sizeof msg)) << msg;
    std::string dll = Campo(h, CampoVersaoDll1) + "." + Campo(h, CampoVersaoDll2) + "." + Campo(h, CampoVersaoDll3);
    // The three version fields have fixed widths, so their padding must go before the joined text
    // can equal the version the library reports.
    dll.erase(std::remove(dll.begin(), dll.end(), ' '), dll.end());
    EXPECT_EQ(versao, dll);
    // atoi drops the field's padding; both sides then become plain decimal text.
    EXPECT_EQ(std::to_string(depois.arquivo.size()), std::to_string(atoi(Campo(h, CampoTamanhoArquivo).c_str())));

    // Through Info-ZIP on the archive part alone.
    if (std::string(PEER_UNZIP).empty()) GTEST_SKIP() << "Info-ZIP unzip not found";
    EscreverArquivoInteiro(pasta / "parte.zip", depois.arquivo);
    std::string saida;
    // The / that joins paths binds tighter than +, so the path is complete before it enters the
    // command. Error output is merged into saida to explain a failure.
    EXPECT_EQ(0, ExecutarComando(std::string(PEER_UNZIP) + " -P segredo -tqq " + pasta / "parte.zip" + " 2>&1", &saida))
        << saida;
    for (const MembroTeste &m : todos) {
        std::string bytes;
        // Here error output is not merged, because the captured bytes must be the member's content
        // alone.
        EXPECT_EQ(0, ExecutarComando(std::string(PEER_UNZIP) + " -P segredo -p " + pasta / "parte.zip" + " " + m.nome, &bytes));
        EXPECT_EQ(Md5Hex(m.bytes), Md5Hex(bytes)) << m.nome;
    }
}

// Each round updates the result of the one before, so the old members are carried over three times
// and the parameter area grows by one record per round.
TEST_F(AtualizacaoMidia, RepeatedUpdatesKeepEveryMember) {
    std::vector<MembroTeste> todos = antigos;
    for (int i = 0; i < 3; i++) {
        std::string nome = "n" + std::to_string(i) + ".bin";
        std::string caminho = NovoArquivo(nome, BytesAleatorios(5000 + 1000 * i, 10 + i));
        todos.push_back({nome, LerArquivoInteiro(caminho)});
        Atualizacao a = Chamada(caminho + ",bin," + std::to_string(i));
        a.info = i == 1 ? "segunda" : nullptr;
        ASSERT_EQ(0, a.Executar()) << i << ": " << a.msg;
        // The builder's record plus one for each update so far: 28 lines after the first round,
        // then 42 and 56.
        EXPECT_EQ(14u * (2 + i), Linhas(LerPartes(midia).parametros).size());
    }
    for (const MembroTeste &m : todos) {
        std::string erro;
        EXPECT_EQ(Md5Hex(m.bytes), Md5Hex(LerMembroMidia(midia, m.nome, "segredo", &erro))) << m.nome << ": " << erro;
    }
    EsperarSemResiduos();
}

// A null receipt argument and an empty receipt file mean different things: null keeps the old
// receipt, while an empty file replaces it with nothing. The "kept" and "emptied" cases differ
// only in this.
TEST_F(AtualizacaoMidia, ReceiptIsKeptReplacedOrAdded) {
    struct Caso {
        const char *nome;
        std::string antigo;         // the old media's receipt; empty: none
        const char *novo;           // the new receipt file's bytes; null: none given
        std::string esperado;       // the receipt afterwards
    } casos[] = {
        {"kept", "recibo antigo", nullptr, "recibo antigo"},
        {"replaced", "recibo antigo", "recibo novo, mais longo", "recibo novo, mais longo"},
        {"added", "", "recibo novo", "recibo novo"},
        {"emptied", "recibo antigo", "", ""},
    };
    for (const Caso &k : casos) {
        MidiaTeste m = MidiaComMembros(antigos);
        m.comprovante = k.antigo;
        GravarMidia(midia, m);
        // Taken from the file still scrambled, to be compared with the stored bytes after the
        // update.
        std::string antigoGuardado = LerArquivoInteiro(midia).substr(LocalizarPartes(m).comprovante, k.antigo.size());
        Atualizacao a = Chamada(NovoArquivo("e.txt", "e") + ",txt");
        // Declared outside the if because a.comprovante keeps a pointer into this string, which
        // must still be alive when the call runs.
        std::string recibo;
        if (k.novo) {
            recibo = NovoArquivo("recibo.txt", k.novo);
            a.comprovante = recibo.c_str();
        }
        ASSERT_EQ(0, a.Executar()) << k.nome << ": " << a.msg;
        PartesLidas p = LerPartes(midia);
        EXPECT_EQ(k.esperado, p.comprovante) << k.nome;
        if (!k.novo) {
            std::string bytes = LerArquivoInteiro(midia);
            // The parameter area has grown by a record, so the receipt has moved. Its new place is
            // worked out from the new area's length, and its scrambled bytes must be the same as
            // before.
            EXPECT_EQ(antigoGuardado, bytes.substr(TamCabecalhoMidia + p.parametros.size(), k.antigo.size()));
        }
        EXPECT_EQ("e", LerMembroMidia(midia, "e.txt", "segredo")) << k.nome;
        EXPECT_EQ(k.novo ? recibo : "", Linhas(p.parametros)[14 + 2]) << k.nome;
    }
}

TEST_F(AtualizacaoMidia, GivenFieldsReplaceTheOldOnesWhole) {
    // The old media's additional information is long; a shorter new text
    // must not leave the old one's tail behind. Null values keep the field.
    MidiaTeste m = MidiaComMembros(antigos);
    m.infoAdicionais = std::string(300, 'i');
    GravarMidia(midia, m);
    std::string antes = LerPartes(midia).cabecalho;

    Atualizacao a = Chamada(NovoArquivo("e.txt", "e") + ",txt");
    a.info = "curta";
    a.uf = nullptr;
    a.versao[0] = nullptr;
    // An empty text keeps the old field just as a null does: CampoVersaoMenor is among the fields
    // compared with their old values below.
    a.versao[1] = "";
    a.versao[2] = "7";
    a.descricao = nullptr;
    ASSERT_EQ(0, a.Executar()) << a.msg;

    std::string h = LerPartes(midia).cabecalho;
    // "curta" has 5 characters; spaces must fill all the rest of the field, where the old text had
    // 300 letters.
    EXPECT_EQ("curta" + std::string(TamInfoAdicionais - 5, ' '), Campo(h, CampoInfoAdicionais));
    for (CampoCabecalho campo : {CampoUFDestino, CampoVersaoMaior, CampoVersaoMenor, CampoDescricao})
        EXPECT_EQ(Campo(antes, campo), Campo(h, campo)) << campo;
    EXPECT_EQ("7 ", Campo(h, CampoVersaoRevisao));

    char info[TamInfoAdicionais + 1] = "", versao[16] = "", msg[300] = "";
    ASSERT_EQ(0, InfoMidiaZUV_ObterInfoAdicionais(const_cast<char *>(midia.c_str()), (char *)"CL_PADRAO",
                                                  (char *)"NFE", info, versao, msg, sizeof msg))
        << msg;
    // The first two numbers are the old media's, kept by the update; the third is the new "7"
    // without its padding.
    EXPECT_EQ("01.02.7", std::string(versao));
    EXPECT_EQ(std::string("curta"), std::string(info).substr(0, 5));
}

TEST_F(AtualizacaoMidia, ReplacesTheFileTheNameStandsFor) {
    // A media reached through a symbolic link is updated where the link
    // points; its permissions, and its owner when the test may set one, stay.
    ExecutarComando("mkdir " + pasta / "real");
    std::string real = pasta / "real/midia.zuv";
    // The media has to leave its name first, since symlink fails on a name that exists. The update
    // is then called with the link's name.
    ASSERT_EQ(0, rename(midia.c_str(), real.c_str()));
    ASSERT_EQ(0, symlink(real.c_str(), midia.c_str()));
    ASSERT_EQ(0, chmod(real.c_str(), 0640));
    bool root = geteuid() == 0;
    // Only root may give a file to another user, so the owner is set, and later checked, only
    // then.
    if (root) {
        ASSERT_EQ(0, chown(real.c_str(), 1234, 5678));
    }

    Atualizacao a = Chamada(NovoArquivo("e.txt", "e") + ",txt");
    ASSERT_EQ(0, a.Executar()) << a.msg;
    struct stat st;
    // lstat looks at the link itself and stat at the file behind it. An update that moved its new
    // media onto the given name would have turned the link into a regular file.
    ASSERT_EQ(0, lstat(midia.c_str(), &st));
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    ASSERT_EQ(0, stat(real.c_str(), &st));
    EXPECT_EQ(0640u, st.st_mode & 07777);
    if (root) {
        EXPECT_EQ(1234u, st.st_uid);
        EXPECT_EQ(5678u, st.st_gid);
    }
    EXPECT_EQ("e", LerMembroMidia(real, "e.txt", "segredo"));
    // The real media lies in a subfolder that EsperarSemResiduos does not name, so that folder is
    // checked on its own.
    EXPECT_EQ(std::vector<std::string>{}, TemporariosDeixados(pasta / "real"));
    EsperarSemResiduos();
}
