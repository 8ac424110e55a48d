// A sound media read back: every member, one member to memory or a file,
// the parameter area, the receipt, the version and the additional
// information.
#include <gtest/gtest.h>

#include "reading_support.h"

// Each test gets its own folder with a freshly assembled media in it, so a test may damage or
// rewrite the file freely. The order of the fields matters: midia is built from membros, which
// must therefore be declared first.
class LeituraMidia : public ::testing::Test {
  protected:
    PastaTemporaria pasta;
    std::vector<MembroTeste> membros = MembrosPadrao();
    MidiaTeste midia = MidiaPadrao(membros);
    std::string arquivo;

    void SetUp() override {
        arquivo = pasta / "midia.zuv";
        EscreverArquivoInteiro(arquivo, MontarMidia(midia));
    }
    // Fills in only the path and the password. Tests of what works without a password start from a
    // bare Leitura instead.
    Leitura Nova() {
        Leitura l;
        l.arquivo = arquivo;
        l.senha = "segredo";
        return l;
    }
};

// Reads with a target folder and no single member named, then compares the files on disk, the
// parameter area, the receipt and the version with what the media was built from.
TEST_F(LeituraMidia, ExtractsEveryMemberByteForByteAndHandsOutTheParts) {
    std::string destino = pasta / "saida";
    ASSERT_EQ(0, ExecutarComando("mkdir " + destino));
    // A file already there under a member's name, longer than the member, is overwritten whole.
    EscreverArquivoInteiro(destino + "/" + membros[0].nome, std::string(membros[0].bytes.size() + 5000, 'v'));
    std::vector<char> parametros(4096, '\0'), comprovante(200, '\0');
    Leitura l = Nova();
    l.pasta = destino.c_str();
    l.classe = "CL_PADRAO";
    l.tipo = "NFE";
    l.chave = "CHAVE-123";
    l.parametros = &parametros;
    l.comprovante = &comprovante;
    ASSERT_EQ(0, l.Executar()) << l.msg;
    EXPECT_EQ("", l.msg);
    for (const MembroTeste &m : membros) EXPECT_EQ(m.bytes, LerArquivoInteiro(destino + "/" + m.nome)) << m.nome;
    std::string saida;
    // Counting with -A includes hidden names, so a leftover work file in the folder would make the
    // count differ from the three members.
    ExecutarComando("ls -A " + destino + " | wc -l", &saida);
    EXPECT_EQ("3\n", saida);

    // The caller's area holds the unscrambled record; the receipt is plain.
    EXPECT_EQ(0, strncmp(parametros.data(), midia.listas[0].c_str(), midia.listas[0].size()));
    EXPECT_NE(nullptr, strstr(parametros.data(), "\r\nmidia.zuv\r\n"));
    EXPECT_EQ(midia.comprovante, std::string(comprovante.data()));
    // The room went in as 200, the area's size, and comes back as the receipt's length without its
    // NUL.
    EXPECT_EQ((VormelioLong)midia.comprovante.size(), l.tamanhoComprovante);
    EXPECT_STREQ("01.02.03", l.versao);
}

TEST_F(LeituraMidia, HandsOneMemberToMemoryOrToAFileUnchanged) {
    const MembroTeste &binario = membros[1];
    // One byte more than the member, for the NUL that the reader adds in memory. The fill of X
    // makes a missing NUL show in the check of the last byte.
    std::vector<char> area(binario.bytes.size() + 1, 'X');
    Leitura l = Nova();
    l.membro = "dados.bin";
    l.areaMembro = &area;
    ASSERT_EQ(0, l.Executar()) << l.msg;
    EXPECT_EQ((VormelioLong)binario.bytes.size() + 1, l.tamanhoMembro);
    EXPECT_EQ(binario.bytes, std::string(area.data(), binario.bytes.size()));
    EXPECT_EQ('\0', area.back());

    // To a file: the bytes as stored (no line-end conversion), no warning text.
    std::string destino = pasta / "nota.txt";
    EscreverArquivoInteiro(destino, std::string(membros[0].bytes.size() + 5000, 'v'));  // emptied first
    Leitura f = Nova();
    f.membro = "nota.xml";
    f.destino = destino.c_str();
    ASSERT_EQ(0, f.Executar()) << f.msg;
    EXPECT_EQ(membros[0].bytes, LerArquivoInteiro(destino));
}

// Walks through the answers for a member's room. nota.xml has 37 bytes: without an area the call
// succeeds and reports 37, while with an area it wants 38, because the NUL counts too. Rooms of 2
// and 37 therefore fail and come back as 38, and 38 passes. For the missing member the room
// becomes 0 without an area and stays 9 with one.
TEST_F(LeituraMidia, ReportsTheRoomAMemberNeeds) {
    const size_t n = membros[0].bytes.size();
    const std::string curta = "Área insuficiente para o arquivo nota.xml";
    struct Caso {
        const char *membro;
        VormelioLong sala;
        bool comArea;
        VormelioLong resultado, salaDepois;
        std::string mensagem = "";
        bool semTamanho = false;
    } casos[] = {
        {"nota.xml", 0, false, 0, (VormelioLong)n},  // no area: the size without the NUL
        {"falta.xml", 9, false, 0, 0},                // no area, no such member
        {"nota.xml", 2, true, 1, (VormelioLong)n + 1, curta},  // too small
        {"nota.xml", (VormelioLong)n, true, 1, (VormelioLong)n + 1, curta},  // no room for the NUL
        {"nota.xml", (VormelioLong)n + 1, true, 0, (VormelioLong)n + 1},
        {"falta.xml", 9, true, 1, 9, "Não conseguiu descompactar falta.xml"},  // area, no such member
        {"nota.xml", 0, true, 1, 0, "Não foi definido tamanho da área para o arquivo nota.xml", true},
    };
    for (const Caso &c : casos) {
        std::vector<char> area(n + 1, 'X');
        Leitura l = Nova();
        l.membro = c.membro;
        if (c.comArea) l.areaMembro = &area;
        l.tamanhoMembro = c.sala;
        // Besides sending a null pointer, the flag keeps Executar from replacing the zero room
        // with the area's size, so the field is still 0 when checked below.
        l.semTamanhoMembro = c.semTamanho;
        EXPECT_EQ(c.resultado, l.Executar()) << c.membro << " " << c.sala;
        EXPECT_EQ(c.salaDepois, l.tamanhoMembro) << c.membro << " " << c.sala;
        EXPECT_EQ(c.mensagem, l.msg) << c.membro << " " << c.sala;
    }
}

// The receipt has 24 characters and the room is 10, so 9 characters and a NUL come out. The call
// still succeeds, and the size reported is that of the cut text, not of the whole receipt.
TEST_F(LeituraMidia, ACutReceiptFitsTheRoomGiven) {
    std::vector<char> comprovante(10, 'X');
    Leitura l = Nova();
    l.comprovante = &comprovante;
    ASSERT_EQ(0, l.Executar()) << l.msg;
    EXPECT_EQ(9, l.tamanhoComprovante);
    EXPECT_EQ(midia.comprovante.substr(0, 9), std::string(comprovante.data()));
}

TEST_F(LeituraMidia, AsksForRoomForTheParameterArea) {
    std::vector<char> parametros(1, 'P');
    Leitura l = Nova();
    l.parametros = &parametros;
    l.tamanhoParametros = 0;
    // With the vector emptied, Executar computes a room of 0 from its size, so the call really
    // sees no room. Result 2 is the answer that asks for more, and it carries no message.
    parametros.clear();
    EXPECT_EQ(2, l.Executar());
    EXPECT_EQ("", l.msg);
    PartesMidia p = LocalizarPartes(midia);
    // The room asked for is the full length of the stored area, measured from its start to the
    // start of the receipt that follows it.
    EXPECT_EQ((int)(p.comprovante - p.parametros), l.tamanhoParametros);
}

TEST_F(LeituraMidia, AdditionalInformationEndsTheCallBeforeTheArchive) {
    // Damage the archive: the information still comes out, with result 0.
    std::string bytes = LerArquivoInteiro(arquivo);
    // An XOR with a nonzero value is certain to change the byte, whatever it held.
    bytes[bytes.size() - 30] ^= 0x55;
    EscreverArquivoInteiro(arquivo, bytes);
    // No password is set, so the result also shows that the information comes out without one.
    Leitura l;
    l.arquivo = arquivo;
    l.pedirInfo = true;
    ASSERT_EQ(0, l.Executar()) << l.msg;
    std::string esperado = midia.infoAdicionais;
    // The information is handed out padded with blanks to 512 characters. The 600 bytes of info
    // leave room for that and the NUL.
    esperado.resize(512, ' ');
    EXPECT_EQ(esperado, std::string(l.info));
    EXPECT_STREQ("01.02.03", l.versao);
}

// Validacao.resumo is handed out with no password given. The name must match in case as well:
// validacao.resumo is treated like an ordinary member and the call fails asking for the password.
TEST_F(LeituraMidia, FixedNamesComeOutWithoutThePassword) {
    std::vector<char> area(100, '\0');
    Leitura l;
    l.arquivo = arquivo;
    l.membro = "Validacao.resumo";
    l.areaMembro = &area;
    ASSERT_EQ(0, l.Executar()) << l.msg;
    EXPECT_STREQ("resumo\n", area.data());

    Leitura minusculas;
    minusculas.arquivo = arquivo;
    minusculas.membro = "validacao.resumo";
    EXPECT_EQ(1, minusculas.Executar());
    EXPECT_EQ("Faltou fornecer a senha da mídia", minusculas.msg);
}

// With an envelope, the reader must work from the header copy inside it. The envelope takes bytes
// 0 to 1571 and the header after it bytes 1572 to 2466; overwriting the latter and still reading a
// member shows which one is used.
TEST_F(LeituraMidia, EnvelopeCopyStandsForTheHeader) {
    std::string bytes = MontarMidia(midia, true);
    // The header after the envelope does not matter.
    for (size_t i = 1572; i < 1572 + 895; i++) bytes[i] = 'Z';
    EscreverArquivoInteiro(arquivo, bytes);
    std::vector<char> area(100, '\0');
    Leitura l = Nova();
    l.envelope = 1572;
    l.membro = "nota.xml";
    l.areaMembro = &area;
    ASSERT_EQ(0, l.Executar()) << l.msg;
    EXPECT_EQ(membros[0].bytes, std::string(area.data()));

    Leitura errado = Nova();
    // One byte short of the real size. The message gives the size passed first and the expected
    // one second.
    errado.envelope = 1571;
    EXPECT_EQ(1, errado.Executar());
    EXPECT_EQ("Problemas de versão da DLL DescompMidiaZUV.\nDiferenças no tamanho do envelope (1571 x 1572)!",
              errado.msg);
}

// Shows at which point the caller's area changes from the stored form to the plain one. A call
// that ends before or during the archive test leaves the stored bytes there; one that fails later,
// when the lists are compared, has already made them plain.
TEST_F(LeituraMidia, TheParameterAreaIsPlainOnlyOnceTheArchiveTestPassed) {
    PartesMidia p = LocalizarPartes(midia);
    const size_t l1 = p.comprovante - p.parametros;
    // The stored form is taken straight from an assembled media, to compare with what a call that
    // stops early hands out.
    const std::string armazenada = MontarMidia(midia).substr(p.parametros, l1);
    // A damaged archive whose digest the header agrees with fails the test
    // pass; a list naming one member only fails after it.
    MidiaTeste danificada = midia, incompleta = midia;
    // The damage goes into the zip before the media is assembled, unlike a change made to the
    // finished file.
    danificada.zip[danificada.zip.find("dados.bin") + 40] ^= 0x20;
    incompleta.listas = {"nota.xml,xml"};
    struct Caso {
        const char *nome;
        const MidiaTeste *m;
        bool pedirInfo;
        VormelioLong resultado;
        bool plana;
    } casos[] = {
        {"additional information", &midia, true, 0, false},
        {"archive test fails", &danificada, false, 1, false},
        {"lists differ", &incompleta, false, 1, true},
        {"sound media", &midia, false, 0, true},
    };
    for (const Caso &c : casos) {
        EscreverArquivoInteiro(arquivo, MontarMidia(*c.m));
        // Five bytes more than the area needs: they must keep their Z, which would expose a NUL or
        // any write past the record.
        std::vector<char> parametros(l1 + 5, 'Z');
        Leitura l = Nova();
        l.parametros = &parametros;
        l.pedirInfo = c.pedirInfo;
        EXPECT_EQ(c.resultado, l.Executar()) << c.nome << ": " << l.msg;
        std::string recebida(parametros.data(), l1);
        if (c.plana) {
            EXPECT_EQ(0u, recebida.find(c.m->listas[0] + "\r\nmidia.zuv\r\n")) << c.nome;
        } else {
            EXPECT_EQ(armazenada, recebida) << c.nome;
        }
        // No NUL added, the room left as it was.
        EXPECT_EQ(std::string(5, 'Z'), std::string(parametros.data() + l1, 5)) << c.nome;
        EXPECT_EQ((int)(l1 + 5), l.tamanhoParametros) << c.nome;
    }
}

TEST_F(LeituraMidia, TheReceiptIsHandedOutBeforeItsDigestIsChecked) {
    // A damaged receipt still comes out, as the media holds it, before the
    // digest fails the call.
    std::string bytes = MontarMidia(midia);
    // The third byte is changed, so the first two must still match and the text as a whole must
    // not.
    bytes[LocalizarPartes(midia).comprovante + 2] ^= 0x04;
    EscreverArquivoInteiro(arquivo, bytes);
    std::vector<char> comprovante(64, 'X');
    Leitura l = Nova();
    l.comprovante = &comprovante;
    EXPECT_EQ(1, l.Executar());
    EXPECT_EQ("Assinatura do comprovante no arquivo " + arquivo + " está incorreta!", l.msg);
    std::string recebido(comprovante.data());
    EXPECT_EQ(midia.comprovante.size(), recebido.size());
    EXPECT_EQ(midia.comprovante.substr(0, 2), recebido.substr(0, 2));
    EXPECT_NE(midia.comprovante, recebido);
    EXPECT_EQ((VormelioLong)midia.comprovante.size(), l.tamanhoComprovante);

    // Without a receipt the area and its room stay as they were.
    MidiaTeste semComprovante = midia;
    semComprovante.comprovante = "";
    EscreverArquivoInteiro(arquivo, MontarMidia(semComprovante));
    std::vector<char> intocado(64, 'X');
    Leitura s = Nova();
    s.comprovante = &intocado;
    EXPECT_EQ(0, s.Executar()) << s.msg;
    EXPECT_EQ(std::vector<char>(64, 'X'), intocado);
    // Executar set the room to 64 from the area's size. A media without a receipt leaves that
    // number alone instead of setting it to 0.
    EXPECT_EQ(64, s.tamanhoComprovante);
}

// Calls the export directly, because Leitura passes the area and its size either both or not at
// all, and these cases need one without the other. A missing size pointer is reported first, then
// a room that is too small gives 2 and the needed size, and only then is a missing area noticed. A
// room of -5 counts as too small; compared as unsigned it would pass as huge.
TEST_F(LeituraMidia, ParameterAreaArgumentsInTheirOrder) {
    const int l1 = (int)(LocalizarPartes(midia).comprovante - LocalizarPartes(midia).parametros);
    struct Caso {
        bool comTamanho;
        int sala;
        bool comArea;
        VormelioLong resultado;
        const char *mensagem;
        int salaDepois;
    } casos[] = {
        {false, 0, true, 1, "Faltou informar ponteiro para tamanho da área de parâmetros!", 0},
        {true, l1 - 1, false, 2, "", l1},   // the room is judged before the area
        {true, -5, true, 2, "", l1},        // a signed comparison
        {true, l1, false, 1, "Faltou informar ponteiro para a área de parâmetros!", l1},
    };
    for (const Caso &c : casos) {
        std::vector<char> area((size_t)l1, 'Z');
        char *ponteiro = c.comArea ? area.data() : nullptr;
        int sala = c.sala;
        // Starts as a nonempty text, so the cases that expect an empty message show that the call
        // cleared it.
        char msg[200] = "X";
        EXPECT_EQ(c.resultado,
                  DescompactaMidiaZuvEx((char *)arquivo.c_str(), nullptr, nullptr, nullptr, nullptr,
                                        (char *)"segredo", 0, &ponteiro,
                                        c.comTamanho ? &sala : nullptr, nullptr, nullptr, nullptr,
                                        nullptr, nullptr, nullptr, nullptr, nullptr, 0, msg,
                                        sizeof msg))
            << c.sala;
        EXPECT_STREQ(c.mensagem, msg) << c.sala;
        if (c.comTamanho) {
            EXPECT_EQ(c.salaDepois, sala) << c.sala;
        }
        // None of the four cases gets as far as writing to the area.
        EXPECT_EQ(std::vector<char>((size_t)l1, 'Z'), area) << c.sala;
    }
}
