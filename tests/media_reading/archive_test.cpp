// The archive against its lists, member verification by MD5 and by
// signature, archives made by other tools, and what an extraction may write.
#include <gtest/gtest.h>

#include "reading_support.h"

// Each test describes a media in a MidiaTeste, has Gravar write it and adjusts the returned
// Leitura before Executar. The extraction folder lies inside the temporary folder, so files
// written beside it can be found as well.
class ArquivoMidia : public ::testing::Test {
  protected:
    PastaTemporaria pasta;
    std::string arquivo, destino;

    void SetUp() override {
        arquivo = pasta / "midia.zuv";
        destino = pasta / "saida";
        ExecutarComando("mkdir " + destino);
    }
    // The Leitura points into destino and into m.senha, so m must outlive it and keep its password
    // unchanged. An empty password is passed as null. Each call overwrites the same media file,
    // and extraction into destino is the default; tests that only check set pasta to null.
    Leitura Gravar(const MidiaTeste &m) {
        EscreverArquivoInteiro(arquivo, MontarMidia(m));
        Leitura l;
        l.arquivo = arquivo;
        l.pasta = destino.c_str();
        l.senha = m.senha.empty() ? nullptr : m.senha.c_str();
        return l;
    }
    // Names only, relative and sorted, one to a line as "./a.txt". Hidden files and subfolders are
    // listed too, so a forgotten temporary shows up; the folder itself is not.
    std::string Conteudo(const std::string &p) {
        std::string saida;
        ExecutarComando("cd " + p + " && find . -mindepth 1 | sort", &saida);
        return saida;
    }
};

TEST_F(ArquivoMidia, MembersAndListsMustCorrespond) {
    std::vector<MembroTeste> membros = {{"a.txt", "aaa"}, {"b.txt", "bbb"}};
    // The archive holds two members throughout. A list with a.txt alone gives 1 expected, 2 tested
    // and 1 matched; a signer on a.txt makes a.txt.p7b expected as well, hence 3 x 2 x 2.
    struct Caso {
        std::string lista;
        std::string contagens;   // "(expected x tested x matched)"; empty: accepted
    } casos[] = {
        {"a.txt,xml", "(1 x 2 x 1)"},                       // a member no list names
        {"a.txt,xml;b.txt,xml;c.txt,xml", "(3 x 2 x 2)"},    // a file the archive lacks
        {"a.txt,xml,0,CERT;b.txt,xml", "(3 x 2 x 2)"},       // its signature is missing
        {"d:/x/a.txt,xml;c:\\y\\b.txt,xml", ""},              // drive letters, both separators
        {"a.txt,xml,;b.txt,xml", ""},                         // ';' after a ',' ends the entry
        {"a.txt,xml;;b.txt,xml", ""},                         // an empty entry is skipped, as the writer does
        {";a.txt,xml;b.txt,xml;", ""},
        // A member is named by its whole name, letter case included.
        {".txt,xml;b.txt,xml", "(2 x 2 x 1)"},
        {"A.TXT,xml;b.txt,xml", "(2 x 2 x 1)"},
        {"a.tx,xml;b.txt,xml", "(2 x 2 x 1)"},
    };
    for (const Caso &c : casos) {
        MidiaTeste m;
        m.listas = {c.lista};
        m.zip = CriarZipTeste(membros, m.senha);
        Leitura l = Gravar(m);
        // Without a folder the call only checks, so a refusal here comes from the comparison and
        // not from writing files.
        l.pasta = nullptr;
        if (c.contagens.empty()) {
            EXPECT_EQ(0, l.Executar()) << c.lista << ": " << l.msg;
        } else {
            EXPECT_EQ(1, l.Executar()) << c.lista;
            EXPECT_EQ("Inconsistência nos arquivos dos parâmetros com os arquivos do ZIP " + arquivo +
                          " " + c.contagens + "!",
                      l.msg);
        }
    }

    // A second record's list counts too; its other lines are not lists.
    MidiaTeste m;
    // Each list names one of the two members, so the media is accepted only if the lists are
    // counted together.
    m.listas = {"a.txt,xml", "b.txt,xml"};
    m.zip = CriarZipTeste(membros, m.senha);
    Leitura l = Gravar(m);
    EXPECT_EQ(0, l.Executar()) << l.msg;
}

TEST_F(ArquivoMidia, ListLimitsAreRefused) {
    // Each signed entry found counts two members: 50 fit, 51 do not.
    for (int quantidade : {50, 51}) {
        std::vector<MembroTeste> membros;
        std::string lista;
        for (int i = 0; i < quantidade; i++) {
            std::string nome = "f" + std::to_string(i);
            membros.push_back({nome, "x"});
            // One byte is no real signature. The entry gives no digest and nothing is extracted,
            // and the case with 50 is still accepted: what counts here is that the member is
            // there.
            membros.push_back({nome + ".p7b", "y"});
            lista += (i ? ";" : "") + EntradaDaLista(nome, "", "CERT");
        }
        MidiaTeste m;
        m.listas = {lista};
        m.zip = CriarZipTeste(membros, m.senha, true);
        Leitura l = Gravar(m);
        l.pasta = nullptr;
        if (quantidade == 50) {
            EXPECT_EQ(0, l.Executar()) << l.msg;
        } else {
            EXPECT_EQ(1, l.Executar());
            EXPECT_EQ("Excesso de arquivos de entrada! O limite é 100.", l.msg);
        }
    }

    MidiaTeste m;
    m.zip = CriarZipTeste({{"a.txt", "x"}}, m.senha);
    Leitura l;
    // Five commas make six fields with the name, one more than the five the message allows; the
    // two empty ones count too.
    m.listas = {"a.txt,xml,0,,,extra"};
    l = Gravar(m);
    EXPECT_EQ(1, l.Executar());
    EXPECT_EQ("Excedeu o limite de 5 parametros por arquivo de entrada!.", l.msg);
}

TEST_F(ArquivoMidia, ATamperedMemberFailsItsDigest) {
    std::vector<MembroTeste> membros = {{"a.txt", "original"}, {"b.txt", "outro"}};
    // The archive stays intact and the digest in the list is what changes, so the failure can come
    // only from the MD5 comparison and not from the archive's own checks.
    struct Caso {
        std::string md5;
        VormelioLong resultado;
    } casos[] = {
        {Md5Hex("original"), 0},
        {Md5Hex("alterado"), 1},
        {"", 0},   // no digest: not verified
    };
    for (const Caso &c : casos) {
        MidiaTeste m;
        // b.txt has the right digest in each case: a single entry that differs is enough to refuse
        // the media.
        m.listas = {EntradaDaLista("a.txt", c.md5) + ";" + EntradaDaLista("b.txt", Md5Hex("outro"))};
        m.zip = CriarZipTeste(membros, m.senha);
        Leitura l = Gravar(m);
        l.pasta = nullptr;
        EXPECT_EQ(c.resultado, l.Executar()) << c.md5;
        if (c.resultado) {
            EXPECT_EQ("Assinatura do arquivo " + arquivo + " não confere!", l.msg);
        }
    }
}

TEST_F(ArquivoMidia, ASignedMemberIsVerifiedAgainstItsSignature) {
    if (!*PEER_OPENSSL) GTEST_SKIP() << "openssl not found: no certificate to sign with";
    std::string original = pasta / "nota.xml";
    EscreverArquivoInteiro(original, "<nota>assinada</nota>\n");
    // A throwaway self-signed certificate signs the file. The signature is detached, so the .p7b
    // does not carry the text and must be checked against the member; -binary keeps openssl from
    // converting line ends, which would sign other bytes than those in the archive.
    std::string comando = std::string(PEER_OPENSSL) +
        " req -x509 -newkey rsa:2048 -nodes -subj /CN=Assinante -days 2 -keyout " + pasta.caminho +
        "/k.pem -out " + pasta.caminho + "/c.pem 2>/dev/null && " + PEER_OPENSSL +
        " smime -sign -binary -noattr -md md5 -outform DER -in " + original + " -signer " +
        pasta.caminho + "/c.pem -inkey " + pasta.caminho + "/k.pem -out " + original + ".p7b";
    ASSERT_EQ(0, ExecutarComando(comando));
    std::string assinatura = LerArquivoInteiro(original + ".p7b");
    std::string md5 = Md5Hex(LerArquivoInteiro(original));

    // Both texts have the same length, so the altered one cannot be told by its size.
    struct Caso {
        std::string conteudo;
        VormelioLong resultado;
        std::string inicioMensagem;
    } casos[] = {
        {"<nota>assinada</nota>\n", 0, ""},
        {"<nota>alterada</nota>\n", 1, "E#C5326"},
    };
    for (const Caso &c : casos) {
        MidiaTeste m;
        // Digest and signature come from the original in both cases. The altered member is
        // reported with the signature's message, not with the one a differing digest gives in the
        // test above.
        m.listas = {EntradaDaLista("nota.xml", md5, "Assinante")};
        m.zip = CriarZipTeste({{"nota.xml", c.conteudo}, {"nota.xml.p7b", assinatura}}, m.senha);
        Leitura l = Gravar(m);
        EXPECT_EQ(c.resultado, l.Executar()) << l.msg;
        // For the accepted case the expected start is empty and find returns 0 whatever the
        // message, so there the result code and the extracted file are what decide.
        EXPECT_EQ(0u, l.msg.find(c.inicioMensagem)) << l.msg;
        if (c.resultado == 0) {
            EXPECT_EQ(c.conteudo, LerArquivoInteiro(destino + "/nota.xml"));
        }
    }
}

TEST_F(ArquivoMidia, StoredPathsAreDroppedAndUnsafeNamesRefused) {
    // Names with folders and "..": libzip keeps them as given.
    struct Caso {
        // nome is the name stored in the archive, lista the entry meant to match it, and extraido
        // the listing line that the member must add to the folder.
        std::string nome, lista;
        bool aceito;
        std::string extraido;
    } casos[] = {
        {"sub/pasta/a.txt", "a.txt,xml", true, "./a.txt\n"},
        {"../../fora.txt", "fora.txt,xml", true, "./fora.txt\n"},
        {"sub\\b.txt", "b.txt,xml", true, "./b.txt\n"},
        {"..", "..,xml", false, ""},
        {"x/..", "..,xml", false, ""},
        {"c:evil.txt", "c:evil.txt,xml", false, ""},
    };
    for (const Caso &c : casos) {
        ExecutarComando("rm -rf " + destino + " && mkdir " + destino);
        MidiaTeste m;
        m.listas = {c.lista + ";ok.txt,xml"};
        // ok.txt is stored first and is a plain name, so a refusal must come before any writing:
        // otherwise ok.txt would already stand in the folder when the bad name is met.
        m.zip = CriarZipTeste({{"ok.txt", "ok"}, {c.nome, "conteudo"}}, m.senha);
        Leitura l = Gravar(m);
        if (c.aceito) {
            EXPECT_EQ(0, l.Executar()) << c.nome << ": " << l.msg;
            EXPECT_EQ(c.extraido + "./ok.txt\n", Conteudo(destino)) << c.nome;
        } else {
            EXPECT_EQ(1, l.Executar()) << c.nome;
            EXPECT_NE(std::string::npos, l.msg.find("nome inválido")) << l.msg;
            EXPECT_EQ("", Conteudo(destino)) << c.nome;
        }
    }
    // Nothing was written beside the folder.
    EXPECT_FALSE(ArquivoExiste(pasta / "fora.txt"));
}

TEST_F(ArquivoMidia, ReadsArchivesOfInfoZip) {
    if (!*PEER_ZIP) GTEST_SKIP() << "Info-ZIP zip not found";
    std::string origem = pasta / "origem";
    ExecutarComando("mkdir -p " + origem + "/sub");
    EscreverArquivoInteiro(origem + "/sub/a.txt", "linha 1\nlinha 2\n");
    EscreverArquivoInteiro(origem + "/b.bin", std::string(5000, '\x01') + "fim");
    struct Caso {
        const char *opcoes;
        const char *senha;
    } casos[] = {{"-e -P segredo", "segredo"}, {"", ""}};
    for (const Caso &c : casos) {
        // zip adds to an archive that already exists, so z.zip is removed as well; the second
        // round must start from a new one without the encrypted members.
        ExecutarComando("rm -rf " + destino + " " + pasta.caminho + "/z.zip && mkdir " + destino);
        ASSERT_EQ(0, ExecutarComando("cd " + origem + " && " + PEER_ZIP + " -q " + c.opcoes + " " +
                                     pasta.caminho + "/z.zip sub/a.txt b.bin"));
        MidiaTeste m;
        m.senha = c.senha;
        // The archive stores sub/a.txt and the list says c:\x\a.txt: they match because both are
        // reduced to a.txt, and the file lands directly in the folder.
        m.listas = {EntradaDaLista("c:\\x\\a.txt", Md5Hex("linha 1\nlinha 2\n")) + ";b.bin,xml"};
        m.zip = LerArquivoInteiro(pasta / "z.zip");
        Leitura l = Gravar(m);
        ASSERT_EQ(0, l.Executar()) << c.opcoes << ": " << l.msg;
        EXPECT_EQ("./a.txt\n./b.bin\n", Conteudo(destino));
        EXPECT_EQ(LerArquivoInteiro(origem + "/b.bin"), LerArquivoInteiro(destino + "/b.bin"));
    }
}

TEST_F(ArquivoMidia, AFailedHandOutLeavesNoFileBehind) {
    MidiaTeste m;
    m.listas = {"a.txt,xml"};
    m.zip = CriarZipTeste({{"a.txt", "conteudo"}}, m.senha);
    std::string alvo = pasta / "alvo.txt";
    EscreverArquivoInteiro(alvo, "anterior");

    // A member the archive lacks: the old file stays as it was.
    Leitura l = Gravar(m);
    l.pasta = nullptr;
    // List and archive agree on a.txt, so the checks pass and the call fails only when it looks
    // for the member to hand out.
    l.membro = "b.txt";
    l.destino = alvo.c_str();
    EXPECT_EQ(1, l.Executar());
    EXPECT_EQ(0u, l.msg.find("Erro no arquivo " + arquivo + " !\nErro: 11 - ")) << l.msg;
    EXPECT_EQ("anterior", LerArquivoInteiro(alvo));
    // Listing the folder around the target shows that no temporary was left beside it.
    EXPECT_EQ("./alvo.txt\n./midia.zuv\n./saida\n", Conteudo(pasta.caminho));

    // A folder that does not exist.
    std::string impossivel = pasta / "nao/existe.txt";
    l.membro = "a.txt";
    l.destino = impossivel.c_str();
    EXPECT_EQ(1, l.Executar());
    // The message names the destination here, while a member that is not in the archive is
    // reported under the archive's name.
    EXPECT_EQ(0u, l.msg.find("Erro no criar " + impossivel + "!\n")) << l.msg;

    // Member to a file followed by the whole extraction.
    l.destino = alvo.c_str();
    l.pasta = destino.c_str();
    EXPECT_EQ(0, l.Executar()) << l.msg;
    EXPECT_EQ("conteudo", LerArquivoInteiro(alvo));
    EXPECT_EQ("conteudo", LerArquivoInteiro(destino + "/a.txt"));
}

TEST_F(ArquivoMidia, NamesStoredAsUtf8MatchTheListsInWindows1252) {
    // "ação.txt": flagged UTF-8 in the archive, Windows-1252 in the list.
    MidiaTeste m;
    // \xe7 and \xe3 in the list stand for \xc3\xa7 and \xc3\xa3 in the archive, so a comparison
    // byte by byte would find no match. The extracted file takes the Windows-1252 form.
    m.listas = {EntradaDaLista("c:\\docs\\a\xe7\xe3o.txt", Md5Hex("acentos"))};
    m.zip = CriarZipTeste({{"a\xc3\xa7\xc3\xa3o.txt", "acentos"}}, m.senha);
    Leitura l = Gravar(m);
    ASSERT_EQ(0, l.Executar()) << l.msg;
    EXPECT_EQ("acentos", LerArquivoInteiro(destino + "/a\xe7\xe3o.txt"));

    // The member has 7 bytes and the buffer is filled with zeros, so the string comparison finds
    // an end even if just the member's bytes are written.
    std::vector<char> area(20, '\0');
    Leitura memoria = Gravar(m);
    memoria.pasta = nullptr;
    memoria.membro = "a\xe7\xe3o.txt";
    memoria.areaMembro = &area;
    ASSERT_EQ(0, memoria.Executar()) << memoria.msg;
    EXPECT_STREQ("acentos", area.data());
}

// The members are written into the folder only once every check passed: a
// failure at any step leaves the folder as it was, without temporaries,
// and a folder that is missing fails as the extraction reports it.
// Members are unpacked several at once into their temporaries: each must
// land with exactly its own bytes, and a damaged member late in the archive
// still leaves the folder as it was.
TEST_F(ArquivoMidia, ManyMembersLandWholeOrNotAtAll) {
    std::vector<MembroTeste> membros;
    std::string lista, esperado;
    for (int i = 0; i < 40; i++) {
        std::string nome = "m" + std::to_string(100 + i) + ".xml";
        // One member of 3 MiB among sizes scattered below 150,000 bytes, so they finish out of
        // order: i = 1 gives 7,919 and i = 19 gives 150,461 - 150,000 = 461.
        size_t tamanho = i == 0 ? 3u << 20 : (size_t)(i * 7919 % 150000);
        std::string bytes = BytesTeste(tamanho, (unsigned)i + 1, i % 2 == 0);
        membros.push_back({nome, bytes});
        lista += (i ? ";" : "") + EntradaDaLista(nome, Md5Hex(bytes));
        // The numbers all have three digits, 100 to 139, so the order of creation is also the
        // sorted order that Conteudo returns.
        esperado += "./" + nome + "\n";
    }
    MidiaTeste m;
    m.listas = {lista};
    m.zip = CriarZipTeste(membros, m.senha);
    Leitura l = Gravar(m);
    EXPECT_EQ(0, l.Executar()) << l.msg;
    EXPECT_EQ(esperado, Conteudo(destino));
    for (const MembroTeste &membro : membros)
        EXPECT_TRUE(LerArquivoInteiro(destino + "/" + membro.nome) == membro.bytes) << membro.nome;

    std::string danificado = m.zip;
    // The first hit of the name is in the member's own header, ahead of the central directory; 8
    // steps over the name and the rest leads on into its data. One bit is flipped in the 36th of
    // 40 members, when many before it can already be unpacked.
    danificado[danificado.find("m135.xml") + 8 + 12 + 500] ^= 0x10;
    m.zip = danificado;
    ExecutarComando("rm -rf " + destino + " && mkdir " + destino);
    // m101.xml comes long before the damage and would be replaced if members were put in place as
    // soon as each was ready.
    EscreverArquivoInteiro(destino + "/m101.xml", "anterior");
    l = Gravar(m);
    EXPECT_EQ(1, l.Executar());
    EXPECT_EQ("./m101.xml\n", Conteudo(destino));
    EXPECT_EQ("anterior", LerArquivoInteiro(destino + "/m101.xml"));
}

// A folder on a file system too small for the members: the call fails with
// a full disk and the folder stays as it was, rather than holding the
// members that still fitted.
TEST_F(ArquivoMidia, AFolderWithoutRoomExtractsNothing) {
    SistemaPequeno sistema(1 << 20);
    if (!sistema.montado) GTEST_SKIP() << sistema.motivo;
    std::vector<MembroTeste> membros;
    std::string lista;
    // 12 members of 200,000 bytes need 2,400,000 on a file system of 1,048,576, so the first few
    // would fit and a member-by-member extraction would leave them behind.
    for (int i = 0; i < 12; i++) {
        std::string nome = "m" + std::to_string(100 + i) + ".bin";
        membros.push_back({nome, BytesTeste(200000, (unsigned)i + 1, false)});
        lista += (i ? ";" : "") + EntradaDaLista(nome, Md5Hex(membros.back().bytes));
    }
    std::string saida = sistema / "saida";
    ExecutarComando("mkdir " + saida);
    // The first member's name is taken by an old file, which must survive even though there is
    // room for that member.
    EscreverArquivoInteiro(saida + "/m100.bin", "anterior");
    MidiaTeste m;
    m.listas = {lista};
    m.zip = CriarZipTeste(membros, m.senha);
    Leitura l = Gravar(m);
    l.pasta = saida.c_str();
    EXPECT_EQ(1, l.Executar());
    EXPECT_EQ(0u, l.msg.find("Erro no arquivo " + arquivo + " !\n")) << l.msg;
    EXPECT_NE(std::string::npos, l.msg.find("50")) << l.msg;
    EXPECT_EQ("./m100.bin\n", Conteudo(saida));
    EXPECT_TRUE(LerArquivoInteiro(saida + "/m100.bin") == "anterior");
}

TEST_F(ArquivoMidia, AFailedReadingExtractsNothing) {
    std::vector<MembroTeste> membros = {{"a.txt", "novo a"}, {"b.bin", std::string(200000, 'b')}};
    // Built before any MidiaTeste exists, so the password is spelled out. It has to equal the
    // m.senha that Gravar passes on, or the reading would fail over the password and not over the
    // damage.
    std::string danificado = CriarZipTeste(membros, "segredo");
    danificado[danificado.find("b.bin") + 60] ^= 0x10;
    struct Caso {
        const char *nome;
        // An empty zip means a fresh, intact archive; a null membro means that no single member is
        // asked for.
        std::string lista, zip;
        const char *membro;
        std::string mensagem;   // its start
    } casos[] = {
        {"digest differs", EntradaDaLista("a.txt", Md5Hex("outro")) + ";b.bin,bin", "", nullptr,
         "Assinatura do arquivo " + arquivo + " não confere!"},
        {"lists differ", "a.txt,xml", "", nullptr, "Inconsistência nos arquivos"},
        {"archive damaged", "a.txt,xml;b.bin,bin", danificado, nullptr,
         "Erro na verificação de " + arquivo + " !\nErro: "},
        {"member to a file fails", "a.txt,xml;b.bin,bin", "", "c.txt", "Erro no arquivo " + arquivo},
    };
    for (Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        ExecutarComando("rm -rf " + destino + " && mkdir " + destino);
        // An old a.txt in each round shows both kinds of harm: new files beside it and a replaced
        // text.
        EscreverArquivoInteiro(destino + "/a.txt", "anterior");
        MidiaTeste m;
        m.listas = {c.lista};
        m.zip = c.zip.empty() ? CriarZipTeste(membros, m.senha) : c.zip;
        Leitura l = Gravar(m);
        std::string alvo = pasta / "membro.txt";
        if (c.membro) {
            // c.txt is not in the archive, so handing it out fails; the folder asked for in the
            // same call must then stay as it was.
            l.membro = c.membro;
            l.destino = alvo.c_str();
        }
        EXPECT_EQ(1, l.Executar());
        EXPECT_EQ(0u, l.msg.find(c.mensagem)) << l.msg;
        EXPECT_EQ("./a.txt\n", Conteudo(destino));
        EXPECT_EQ("anterior", LerArquivoInteiro(destino + "/a.txt"));
    }

    // The sound media: every member in place, nothing else beside them.
    ExecutarComando("rm -rf " + destino + " && mkdir " + destino);
    // The old text is longer than the six characters of the member, so a file overwritten without
    // being cut would keep a tail and fail the comparison.
    EscreverArquivoInteiro(destino + "/a.txt", "anterior, mais longo que o membro");
    MidiaTeste m;
    m.listas = {EntradaDaLista("a.txt", Md5Hex("novo a")) + ";b.bin,bin"};
    m.zip = CriarZipTeste(membros, m.senha);
    Leitura l = Gravar(m);
    EXPECT_EQ(0, l.Executar()) << l.msg;
    EXPECT_EQ("./a.txt\n./b.bin\n", Conteudo(destino));
    EXPECT_EQ("novo a", LerArquivoInteiro(destino + "/a.txt"));
    EXPECT_EQ(membros[1].bytes, LerArquivoInteiro(destino + "/b.bin"));

    // A member whose name the folder refuses (a folder of that name stands
    // there) stops the extraction before any member takes its name.
    ExecutarComando("rm -rf " + destino + " && mkdir " + destino + " && mkdir " + destino + "/b.bin");
    // a.txt comes first in the archive and nothing stands in its way. It must still keep its old
    // text, because the obstacle at b.bin has to be found before any file is renamed into place.
    EscreverArquivoInteiro(destino + "/a.txt", "anterior");
    EXPECT_EQ(1, l.Executar());
    EXPECT_EQ(0u, l.msg.find("Erro no arquivo " + arquivo + " !\n")) << l.msg;
    // ./b.bin in this listing is the folder made above, not an extracted member.
    EXPECT_EQ("./a.txt\n./b.bin\n", Conteudo(destino));
    EXPECT_EQ("anterior", LerArquivoInteiro(destino + "/a.txt"));

    // A folder that is not there.
    std::string ausente = pasta / "nao-existe";
    l.pasta = ausente.c_str();
    EXPECT_EQ(1, l.Executar());
    EXPECT_EQ("Erro no arquivo " + arquivo + " !\nErro: 10 - parâmetros especificados estão errados ou são ilegais",
              l.msg);
    // The call must not create the folder it was given, even though the media itself is sound.
    EXPECT_FALSE(ArquivoExiste(ausente));
}
