// What the reading calls write to the log: each failure's code and text at
// its level, the trace lines of the reading exports (addresses, never the
// key or password), and nothing on a call that succeeds or asks for room.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <cstring>
#include <functional>

#include "log/log_state.h"
#include "log/log.h"
#include "media/read_context.h"
#include "reading_support.h"

// Drives the reading calls with sound, damaged and mismatched media and compares the log text each
// call adds with the expected lines. The fixture writes one sound media and one whose list
// disagrees with its archive, and hands out readings preset with the right password and a high log
// level. The tests then run tables of cases: a mark is taken, the call runs, and the text logged
// since the mark is searched. The log level and the context slot are globals shared by the
// process, so whatever a test changes there has to be put back.
class LinhasLogLeitura : public ::testing::Test {
  protected:
    PastaTemporaria pasta;
    std::vector<MembroTeste> membros = MembrosPadrao();
    MidiaTeste midia = MidiaPadrao(membros);
    std::string arquivo, incompleta;

    void SetUp() override {
        // The log's folder is fixed at its first open in the process.
        static PastaTemporaria pastaLog;
        // Set only while the log has no file name yet; afterwards the variable would come too
        // late. The folder is static so that it outlives this test's fixture, since later tests go
        // on writing to the same log.
        if (!ControleLog.nomeBase[0]) setenv("DIRLOG", pastaLog.caminho.c_str(), 1);
        arquivo = pasta / "midia.zuv";
        EscreverArquivoInteiro(arquivo, MontarMidia(midia));
        // The same archive with a list that names only one of its members.
        MidiaTeste outra = midia;
        // Only the list changes: archive and password stay those of the sound media, so the
        // reading gets past the digest checks and fails on the comparison of list and archive.
        outra.listas = {"nota.xml,xml"};
        incompleta = pasta / "incompleta.zuv";
        EscreverArquivoInteiro(incompleta, MontarMidia(outra));
    }
    // The level is global, so one left raised here would make the calls of later tests log more
    // than they expect.
    void TearDown() override { NivelLog = 0; }
    Leitura Nova(const std::string &nome) {
        Leitura l;
        l.arquivo = nome;
        l.senha = "segredo";
        // High enough to let through the lines expected at levels 0, 1 and 3; a case that finds no
        // line therefore shows that none was written, not that the level hid it.
        l.nivel = 9;
        return l;
    }
    // The exports take plain char pointers, hence the cast. The pointer stays valid as long as
    // arquivo is not changed.
    char *A() { return (char *)arquivo.c_str(); }
};

TEST_F(LinhasLogLeitura, FailuresAndTracesAtTheirLevels) {
    // The sizes show up in the expected traces: curta gives the closing 12 and msg the closing
    // 512. Changing a buffer here means changing the trace text too.
    char msg[512], curta[12], info[513], versao[9];
    char chave[] = "CHAVE-123", senha[] = "segredo";
    std::string destino = pasta / "saida.xml", ausente = pasta / "nao.zuv";
    std::vector<ArquivosEntrada> tabela(VORMELIO_MAX_ARQUIVOS);
    snprintf(tabela[0].Arquivo.Caminho, sizeof tabela[0].Arquivo.Caminho, "c:\\origem\\nota.xml");
    // A size that differs on purpose from the member's real one, so that the TestaMidiaZuv case
    // reports 3 against tamanhoNota.
    tabela[0].Arquivo.Tamanho = 3;
    std::vector<char> parametros;
    const std::string tamanhoNota = std::to_string(membros[0].bytes.size());
    // Copies of the media with one byte flipped, or cut, each under its own name.
    const PartesMidia partes = LocalizarPartes(midia);
    const std::string bytes = LerArquivoInteiro(arquivo);
    // Flips the lowest bit of one byte and returns the path of the copy. The position picks the
    // check that fails: 400 lies in the header and trips its CRC, while parametros + 3 leaves the
    // header intact and trips the parameter area's digest.
    auto Estragada = [&](const char *nome, size_t posicao) {
        std::string b = bytes;
        b[posicao] ^= 0x01;
        EscreverArquivoInteiro(pasta / nome, b);
        return pasta / nome;
    };
    const std::string crc = Estragada("crc.zuv", 400), area = Estragada("area.zuv", partes.parametros + 3),
                      recibo = Estragada("recibo.zuv", partes.comprovante + 1),
                      zip = Estragada("zip.zuv", partes.arquivo + 40), cortada = pasta / "cortada.zuv";
    // 500 bytes end inside the header, so the reading stops as incomplete before any CRC or digest
    // is compared.
    EscreverArquivoInteiro(cortada, bytes.substr(0, 500));
    // Builds a call to be run later by the loop. The name and the adjustment are captured by value
    // because the parameters of Com are gone by then; the adjustment runs after Nova and so can
    // override its password or level.
    auto Com = [&](const std::string &nome, std::function<void(Leitura &)> ajuste) {
        return [this, nome, ajuste] {
            Leitura l = Nova(nome);
            ajuste(l);
            l.Executar();
        };
    };
    auto Sem = [](Leitura &) {};

    struct Caso {
        const char *nome;
        std::function<void()> chamada;
        std::vector<std::string> linhas;   // each preceded by ".<level>]:" in the file
        // Texts that must appear nowhere in what the call logged, at whatever level. "E#C" begins
        // the code of every failure expected here, so listing it asks for no failure line at all.
        std::vector<std::string> ausentes;
    } casos[] = {
        {"missing media, level 1",
         [&] { Nova(ausente).Executar(); },
         {".1]:E#C2206: N\xe3o achou " + ausente + " !\r\n"},
         {}},
        {"wrong class, level 1",
         [&] {
             Leitura l = Nova(arquivo);
             l.classe = "CL_ESPECIAL";
             l.Executar();
         },
         {".1]:E#C2238: Arquivo " + arquivo + " n\xe3o \xe9 da classe CL_ESPECIAL\r\n"},
         {}},
        // Each check of the media fails at level 1 under its own code (the
        // password is checked for an extraction).
        {"no media name, level 1", Com("", Sem), {".1]:E#C2200: Faltou informar o nome do arquivo ZUV!\r\n"}, {}},
        {"short header, level 1", Com(cortada, Sem),
         {".1]:E#C2212: Cabeçalho incompleto no arquivo " + cortada + "\r\n"}, {}},
        {"header CRC, level 1", Com(crc, Sem),
         {".1]:E#C2228: Cabeçalho com erro de CRC no arquivo " + crc + "\r\n"}, {}},
        {"no password, level 1", Com(arquivo, [this](Leitura &l) { l.senha = nullptr; l.pasta = pasta.caminho.c_str(); }),
         {".1]:E#C2239: Faltou fornecer a senha da mídia\r\n"}, {}},
        {"wrong password, level 1", Com(arquivo, [this](Leitura &l) { l.senha = "outra"; l.pasta = pasta.caminho.c_str(); }),
         {".1]:E#C2240: Senha da mídia é inválida\r\n"}, {}},
        {"document type, level 1", Com(arquivo, [](Leitura &l) { l.tipo = "CTE"; }),
         {".1]:E#C2229: Arquivo " + arquivo + " não possui o documento CTE\r\n"}, {}},
        {"security key, level 1", Com(arquivo, [](Leitura &l) { l.chave = "CHAVE-999"; }),
         {".1]:E#C2230: Arquivo " + arquivo + " com chave de segurança incorreta\r\n"}, {}},
        {"parameter area digest, level 1", Com(area, Sem),
         {".1]:E#C2215: Assinatura do cabeçalho no arquivo " + area + " está incorreta!\r\n"}, {}},
        {"receipt digest, level 1", Com(recibo, Sem),
         {".1]:E#C2218: Assinatura do comprovante no arquivo " + recibo + " está incorreta!\r\n"}, {}},
        {"archive digest, level 1", Com(zip, Sem), {".1]:E#C2221: Erro na assinatura do arquivo " + zip + "\r\n"}, {}},
        {"lists and archive differ, level 0",
         [&] { Nova(incompleta).Executar(); },
         {".0]:E#C2233: Inconsist\xeancia nos arquivos dos par\xe2metros com os arquivos do ZIP " +
          incompleta + " (1 x 3 x 1)!\r\n"},
         {}},
        {"room asked for the parameter area: no line",
         [&] {
             Leitura l = Nova(arquivo);
             l.parametros = &parametros;
             l.Executar();
         },
         {},
         {"E#C"}},
        {"sound media: no line",
         [&] {
             Leitura l = Nova(arquivo);
             l.pasta = pasta.caminho.c_str();
             l.Executar();
         },
         {},
         {"E#C"}},
        {"ObterArquivo: trace at 3, refusal whole at 0 though msg is short",
         [&] {
             // These exports have no level parameter, unlike TestaMidiaZuv, so the global is set
             // directly. The lower-case class is refused, and the refusal is longer than the 12
             // bytes of curta, which shows that the log line is not cut with the caller's buffer.
             // The message ends in a line break of its own, hence the doubled one in the expected
             // text.
             NivelLog = 9;
             InfoMidiaZUV_ObterArquivo(A(), (char *)"cl_padrao", nullptr, chave, senha,
                                       (char *)"nota.xml", (char *)destino.c_str(), curta,
                                       sizeof curta);
         },
         {".3]:InfoMidiaZUV_ObterArquivo(" + arquivo + ", cl_padrao, (null), " +
              EnderecoLog(chave) + ", " + EnderecoLog(senha) + ", nota.xml, " + destino + ", " +
              EnderecoLog(curta) + ", 12)\r\n",
          ".0]:E#C2203: Argumento TipoClasse \xe9 inv\xe1lido! (cl_padrao)\r\n\r\n"},
         {"CHAVE-123", "segredo"}},
        {"ObterInfoAdicionais: trace at 3",
         [&] {
             NivelLog = 9;
             InfoMidiaZUV_ObterInfoAdicionais(A(), (char *)"CL_PADRAO", (char *)"NFE", info, versao,
                                              msg, sizeof msg);
         },
         {".3]:InfoMidiaZUV_ObterInfoAdicionais(" + arquivo + ", CL_PADRAO, NFE, " +
          EnderecoLog(info) + ", " + EnderecoLog(versao) + ", " + EnderecoLog(msg) + ", 512)\r\n"},
         {}},
        {"the twin export writes no trace, its refusal at 0",
         [&] {
             // The refusal has the same wording as that of ObterArquivo but its own code, C2247
             // instead of C2203, so the log tells which export refused.
             NivelLog = 9;
             ObterInfoAdicionaisMidiaZUV(A(), (char *)"CL_OUTRA", nullptr, info, versao, msg,
                                         sizeof msg);
         },
         {".0]:E#C2247: Argumento TipoClasse \xe9 inv\xe1lido! (CL_OUTRA)\r\n\r\n"},
         {"InfoMidiaZUV_ObterInfoAdicionais(", "ObterInfoAdicionaisMidiaZUV("}},
        {"TestaMidiaZuv: a size mismatch at 0",
         [&] { TestaMidiaZuv(A(), nullptr, nullptr, tabela.data(), 9, msg, sizeof msg); },
         {".0]:E#C2236: Arquivo c:\\origem\\nota.xml com tamanho original 3 e no ZIP tem " +
          tamanhoNota + " bytes!\r\n"},
         {"TestaMidiaZuv("}},
    };
    for (const Caso &c : casos) {
        // Taken before the call, so that lines of earlier cases cannot satisfy or spoil this one.
        TrechoLog marca;
        c.chamada();
        // Undoes the level a case may have raised, before the next case runs.
        NivelLog = 0;
        std::string novo = marca.Novo();
        // Each line is searched for on its own: their order and any further lines between them are
        // not checked.
        for (const std::string &linha : c.linhas)
            EXPECT_NE(std::string::npos, novo.find(linha)) << c.nome << "\n" << novo;
        for (const std::string &texto : c.ausentes)
            EXPECT_EQ(std::string::npos, novo.find(texto)) << c.nome << "\n" << novo;
    }
}

TEST_F(LinhasLogLeitura, AContextThatCannotBePublishedIsOnlyLogged) {
    // A slot index the system does not know: storing the context fails.
    const uint32_t slot = SlotContexto;
    // Both globals are kept to be restored at the end. The checks in between are all EXPECT, which
    // do not leave the test on failure, so the restoring lines are still reached.
    const int alocado = SlotContextoAlocado;
    SlotContexto = 0x7fffffffu;
    // Marks the slot as already allocated, so that the bad index is used as it stands.
    SlotContextoAlocado = 1;
    std::vector<ArquivosEntrada> tabela(VORMELIO_MAX_ARQUIVOS);
    char info[513], versao[9];
    std::string destino = pasta / "saida.xml";
    struct Caso {
        const char *codigo;
        bool msgVazia;   // the reader empties the caller's message; its wrappers leave it
        std::function<VormelioLong(char *, int)> chamada;
    } casos[] = {
        {"E#C2254", true,
         [&](char *msg, int tamMsg) {
             return DescompactaMidiaZuvEx(A(), nullptr, nullptr, nullptr, nullptr, nullptr, 0,
                                          nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                          nullptr, nullptr, nullptr, nullptr, 9, msg, tamMsg);
         }},
        {"E#C2256", false,
         [&](char *msg, int tamMsg) {
             return InfoMidiaZUV_ObterArquivo(A(), (char *)"CL_PADRAO", nullptr, nullptr,
                                              (char *)"segredo", (char *)"nota.xml",
                                              (char *)destino.c_str(), msg, tamMsg);
         }},
        {"E#C2250", false,
         [&](char *msg, int tamMsg) {
             return InfoMidiaZUV_ObterInfoAdicionais(A(), (char *)"CL_PADRAO", nullptr, info,
                                                     versao, msg, tamMsg);
         }},
        {"E#C2260", false,
         [&](char *msg, int tamMsg) {
             return ObterInfoAdicionaisMidiaZUV(A(), (char *)"CL_PADRAO", nullptr, info, versao,
                                                msg, tamMsg);
         }},
        {"E#C2252", false,
         [&](char *msg, int tamMsg) {
             return TestaMidiaZuv(A(), nullptr, nullptr, tabela.data(), 9, msg, tamMsg);
         }},
    };
    for (const Caso &c : casos) {
        TrechoLog marca;
        // Filled beforehand so that an untouched buffer ("anterior") can be told from one the call
        // emptied ("").
        char msg[64] = "anterior";
        NivelLog = 9;
        EXPECT_EQ(1, c.chamada(msg, sizeof msg)) << c.codigo;
        NivelLog = 0;
        EXPECT_STREQ(c.msgVazia ? "" : "anterior", msg) << c.codigo;
        std::string novo = marca.Novo();
        // The line is expected at level 0 under the code of the export called. The match stops
        // after "LocalAlloc(): ", leaving the rest of the line open.
        EXPECT_NE(std::string::npos,
                  novo.find(std::string(".0]:") + c.codigo + ": Erro em LocalAlloc(): "))
            << c.codigo << "\n" << novo;
    }
    // Only the ObterArquivo case was given this path: failing to store the context must stop it
    // before it creates the output file.
    EXPECT_FALSE(ArquivoExiste(destino));
    // Later tests in this process read through the same slot and would fail with the bad index.
    SlotContexto = slot;
    SlotContextoAlocado = alocado;
}
