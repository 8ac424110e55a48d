// Building archives: what the members look like (names, methods, level,
// encryption), the password asked twice, refused commands, adding to an
// archive that exists, and Info-ZIP's unzip reading what was built.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <zip.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "support/fixtures.h"
#include "zip/zip_build.h"
#include "zip/zip_build_source.h"
#include "zip/zip_read.h"

namespace {

std::vector<std::string> Perguntas;
std::string RespostaSenha = "segredo";
std::string RespostaConfirmacao = "segredo";
std::string Mensagens;

int Imprimir(char *texto, unsigned long tamanho) {
    Mensagens.append(texto, tamanho);
    return (int)tamanho;
}

int Senha(char *senha, int tamanho, const char *pergunta, const char *) {
    Perguntas.push_back(pergunta);
    const std::string &r = Perguntas.size() % 2 ? RespostaSenha : RespostaConfirmacao;
    snprintf(senha, (size_t)tamanho, "%s", r.c_str());
    return 0;
}

int Comentario(char *texto) {
    strcpy(texto, "comentario de teste");
    return 1;
}

class ZipBuild : public ::testing::Test {
protected:
    PastaTemporaria pasta;
    ZIPUSERFUNCTIONS funcoes{};
    ZPOPT opcoes{};

    void SetUp() override {
        funcoes.print = Imprimir;
        funcoes.password = Senha;
        funcoes.comment = Comentario;
        lpZipUserFunctions = &funcoes;
        opcoes.szRootDir = "";
        opcoes.fNoDirEntries = 1;
        opcoes.fQuiet = 1;
        opcoes.fJunkDir = 1;
        opcoes.fLevel = NivelCompressaoPadrao;
        Perguntas.clear();
        Mensagens.clear();
        RespostaSenha = RespostaConfirmacao = "segredo";
    }
    void TearDown() override { lpZipUserFunctions = nullptr; }

    std::string Criar(const std::string &nome, const std::string &bytes) {
        std::string caminho = pasta / nome;
        EscreverArquivoInteiro(caminho, bytes);
        return caminho;
    }
    int Compactar(const std::string &arquivo, std::vector<std::string> nomes) {
        std::vector<char *> v;
        for (auto &n : nomes) v.push_back(&n[0]);
        ZCL comando{(int)v.size(), arquivo.c_str(), v.data(), nullptr};
        return ZpArchive(comando, &opcoes);
    }
};

std::string Texto(size_t n) {
    std::string t;
    for (size_t i = 0; t.size() < n; i++) t += "linha " + std::to_string(i % 97) + " de texto\n";
    t.resize(n);
    return t;
}

// Size of a raw deflate stream at level 6 (window 15, memLevel 9).
size_t TamanhoDeflate(const std::string &bytes) {
    z_stream z{};
    deflateInit2(&z, 6, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY);
    std::vector<unsigned char> saida(deflateBound(&z, bytes.size()) + 64);
    z.next_in = (Bytef *)bytes.data();
    z.avail_in = (uInt)bytes.size();
    z.next_out = saida.data();
    z.avail_out = (uInt)saida.size();
    deflate(&z, Z_FINISH);
    size_t n = z.total_out;
    deflateEnd(&z);
    return n;
}

TEST_F(ZipBuild, MembrosDoArquivo) {
    std::string texto = Texto(100000);
    std::string sub = pasta / "sub";
    ASSERT_EQ(0, ExecutarComando("mkdir '" + sub + "'"));
    std::vector<std::string> nomes = {
        Criar("sub/nota.xml", texto),
        Criar("dados.zip", texto),            // stored suffix
        Criar("velho.Z", texto),              // stored suffix, case as listed
        Criar("nota\xe9.txt", "acentuado"),   // Windows-1252 name
        Criar("vazio.txt", ""),
    };
    // Every member carries its file's modification time (even seconds: the
    // archive keeps them in two-second steps).
    struct tm quando{};
    quando.tm_year = 2021 - 1900;
    quando.tm_mon = 5;
    quando.tm_mday = 15;
    quando.tm_hour = 10;
    quando.tm_min = 20;
    quando.tm_sec = 30;
    quando.tm_isdst = -1;
    const time_t horaArquivos = mktime(&quando);
    for (const std::string &n : nomes) {
        struct timespec horas[2] = {{horaArquivos, 0}, {horaArquivos, 0}};
        ASSERT_EQ(0, utimensat(AT_FDCWD, n.c_str(), horas, 0)) << n;
    }
    nomes[0] = pasta.caminho + "\\sub\\nota.xml";  // Windows-form path
    opcoes.fEncrypt = 1;
    std::string arquivo = pasta / "a.zip";
    ASSERT_EQ(ZipOk, Compactar(arquivo, nomes));
    EXPECT_EQ(Perguntas, (std::vector<std::string>{"Enter password: ", "Verify password: "}));
    EXPECT_EQ(Mensagens, "");

    int erro = 0;
    zip_t *za = zip_open(arquivo.c_str(), ZIP_RDONLY, &erro);
    ASSERT_NE(za, nullptr);
    ASSERT_EQ(zip_get_num_entries(za, 0), 5);
    struct {
        const char *nome;
        uint16_t metodo;
        size_t tamanho;
    } esperados[] = {{"nota.xml", ZIP_CM_DEFLATE, texto.size()},
                     {"dados.zip", ZIP_CM_STORE, texto.size()},
                     {"velho.Z", ZIP_CM_STORE, texto.size()},
                     {"nota\xc3\xa9.txt", ZIP_CM_DEFLATE, 9},
                     {"vazio.txt", ZIP_CM_DEFLATE, 0}};
    for (int i = 0; i < 5; i++) {
        zip_stat_t st;
        ASSERT_EQ(0, zip_stat_index(za, (zip_uint64_t)i, ZIP_FL_ENC_RAW, &st));
        EXPECT_STREQ(st.name, esperados[i].nome);
        EXPECT_EQ(st.size, esperados[i].tamanho);
        EXPECT_EQ(st.encryption_method, ZIP_EM_TRAD_PKWARE) << st.name;
        EXPECT_EQ(st.mtime, horaArquivos) << st.name;
        if (i < 3) {
            EXPECT_EQ(st.comp_method, esperados[i].metodo) << st.name;
        }
    }
    // Deflated at level 6: the member's data is zlib's level-6 stream plus
    // the 12-byte encryption header.
    zip_stat_t st;
    zip_stat_index(za, 0, 0, &st);
    EXPECT_EQ(st.comp_size, TamanhoDeflate(texto) + 12);
    zip_discard(za);

    // The UTF-8 flag (general purpose bit 11) of the accented name, read from
    // the central directory.
    std::string bytes = LerArquivoInteiro(arquivo);
    size_t p = bytes.find(std::string("PK\x01\x02", 4));
    int flagUtf8 = -1, flagAscii = -1;
    while (p != std::string::npos) {
        uint16_t flags = (uint16_t)((unsigned char)bytes[p + 8] | (unsigned char)bytes[p + 9] << 8);
        uint16_t n = (uint16_t)((unsigned char)bytes[p + 28] | (unsigned char)bytes[p + 29] << 8);
        std::string nome = bytes.substr(p + 46, n);
        if (nome == "nota\xc3\xa9.txt") flagUtf8 = (flags >> 11) & 1;
        if (nome == "nota.xml") flagAscii = (flags >> 11) & 1;
        p = bytes.find(std::string("PK\x01\x02", 4), p + 4);
    }
    EXPECT_EQ(flagUtf8, 1);
    EXPECT_EQ(flagAscii, 0);

    if (std::string(PEER_UNZIP).empty()) GTEST_SKIP() << "unzip not found";
    std::string saida;
    EXPECT_EQ(0, ExecutarComando(std::string(PEER_UNZIP) + " -P segredo -t '" + arquivo + "'", &saida))
        << saida;
    saida.clear();
    ExecutarComando(std::string(PEER_UNZIP) + " -P segredo -p '" + arquivo + "' nota.xml", &saida);
    EXPECT_TRUE(saida == texto);
    EXPECT_NE(0, ExecutarComando(std::string(PEER_UNZIP) + " -P errada -t '" + arquivo + "' 2>&1",
                                 &saida));
}

// Bytes that deflating does not shrink are stored, as deflating them would
// gain nothing; text of the same size is deflated.
TEST_F(ZipBuild, SemGanhoArmazenado) {
    std::string aleatorio(300000, '\0');
    uint32_t x = 12345;
    for (auto &c : aleatorio) c = (char)((x = x * 1103515245u + 12345u) >> 24);
    opcoes.fEncrypt = 1;
    std::string arquivo = pasta / "s.zip";
    ASSERT_EQ(ZipOk, Compactar(arquivo, {Criar("foto.jpg", aleatorio), Criar("texto.xml", Texto(300000))}));
    int erro = 0;
    zip_t *za = zip_open(arquivo.c_str(), ZIP_RDONLY, &erro);
    ASSERT_NE(za, nullptr);
    zip_stat_t st;
    zip_stat_index(za, 0, 0, &st);
    EXPECT_EQ(st.comp_method, ZIP_CM_STORE);
    EXPECT_EQ(st.comp_size, aleatorio.size() + 12);
    zip_stat_index(za, 1, 0, &st);
    EXPECT_EQ(st.comp_method, ZIP_CM_DEFLATE);
    zip_discard(za);
    if (std::string(PEER_UNZIP).empty()) GTEST_SKIP() << "unzip not found";
    std::string saida;
    ExecutarComando(std::string(PEER_UNZIP) + " -P segredo -p '" + arquivo + "' foto.jpg", &saida);
    EXPECT_TRUE(saida == aleatorio);
}

// Refused commands build nothing and leave no file behind.
TEST_F(ZipBuild, ComandosRecusados) {
    std::string a = Criar("a.txt", "a");
    ASSERT_EQ(0, ExecutarComando("mkdir '" + pasta.caminho + "/outra'"));
    std::string outraA = Criar("outra/A.TXT", "b");
    std::string outraB = Criar("outra/b.txt", "b");
    struct {
        std::vector<std::string> nomes;
        int cifrar;
        const char *confirmacao;
        int resultado;
    } casos[] = {
        {{a, outraA}, 0, "segredo", ZipErroParametros},          // one base name twice
        {{a, pasta / "falta.txt"}, 0, "segredo", ZipErroAbrirEntrada},
        {{a, pasta / "outra"}, 0, "segredo", ZipErroAbrirEntrada},  // a folder
        {{a, outraB}, 1, "outra", ZipErroParametros},            // password not confirmed
        {{a}, 1, "", ZipErroParametros},
        {{}, 0, "segredo", ZipErroNadaFazer},
    };
    for (const auto &k : casos) {
        opcoes.fEncrypt = k.cifrar;
        RespostaConfirmacao = k.confirmacao;
        if (!*k.confirmacao) RespostaSenha = "";
        std::string arquivo = pasta / "r.zip";
        EXPECT_EQ(Compactar(arquivo, k.nomes), k.resultado);
        EXPECT_FALSE(ArquivoExiste(arquivo));
        RespostaSenha = "segredo";
    }
    std::string naoExiste = pasta / "nao/existe.zip";
    EXPECT_EQ(Compactar(naoExiste, {a}), ZipErroCriacao);
}

// Adding to an archive that exists: old members are copied as they were
// stored, a new name equal to an old one takes its place.
TEST_F(ZipBuild, AdicionarAoArquivoExistente) {
    opcoes.fEncrypt = 1;
    std::string arquivo = pasta / "m.zip";
    ASSERT_EQ(ZipOk, Compactar(arquivo, {Criar("um.txt", Texto(5000)), Criar("dois.txt", "2")}));
    int erro = 0;
    zip_t *za = zip_open(arquivo.c_str(), ZIP_RDONLY, &erro);
    zip_stat_t antes;
    zip_stat_index(za, 0, 0, &antes);
    zip_discard(za);

    ASSERT_EQ(0, ExecutarComando("mkdir '" + pasta.caminho + "/novos'"));
    ASSERT_EQ(ZipOk, Compactar(arquivo, {Criar("novos/tres.txt", "3"), Criar("novos/dois.txt", "22")}));
    za = zip_open(arquivo.c_str(), ZIP_RDONLY, &erro);
    ASSERT_NE(za, nullptr);
    ASSERT_EQ(zip_get_num_entries(za, 0), 3);
    zip_stat_t depois;
    zip_stat_index(za, 0, 0, &depois);
    EXPECT_STREQ(depois.name, "um.txt");
    EXPECT_EQ(depois.crc, antes.crc);
    EXPECT_EQ(depois.comp_size, antes.comp_size);
    EXPECT_EQ(depois.mtime, antes.mtime);
    zip_stat_t st;
    ASSERT_EQ(0, zip_stat(za, "dois.txt", 0, &st));
    EXPECT_EQ(st.size, 2u);
    zip_discard(za);
    if (std::string(PEER_UNZIP).empty()) GTEST_SKIP() << "unzip not found";
    std::string saida;
    EXPECT_EQ(0, ExecutarComando(std::string(PEER_UNZIP) + " -P segredo -t '" + arquivo + "'", &saida))
        << saida;
}

TEST_F(ZipBuild, ComentarioEMensagens) {
    opcoes.fComment = 1;
    opcoes.fQuiet = 0;
    std::string arquivo = pasta / "c.zip";
    ASSERT_EQ(ZipOk, Compactar(arquivo, {Criar("x.txt", "x")}));
    EXPECT_EQ(Mensagens, "  adding: x.txt\n");
    int erro = 0;
    zip_t *za = zip_open(arquivo.c_str(), ZIP_RDONLY, &erro);
    ASSERT_NE(za, nullptr);
    EXPECT_STREQ(zip_get_archive_comment(za, nullptr, 0), "comentario de teste");
    zip_discard(za);
}

// Bytes that do not compress, from a seed.
std::string Aleatorio(size_t n, uint32_t semente) {
    std::string s(n, '\0');
    for (auto &c : s) c = (char)((semente = semente * 1103515245u + 12345u) >> 24);
    return s;
}

std::string UmaSenha = "segredo";
int ResponderSenha(char *resposta, int tamanho, const char *, const char *) {
    snprintf(resposta, (size_t)tamanho, "%s", UmaSenha.c_str());
    return 0;
}

// A member as the library's own reader hands it out (the member output
// pass, which decrypts traditionally encrypted members itself).
std::string Entregue;
int Receber(char *texto, unsigned long tamanho) {
    Entregue.append(texto, tamanho);
    return (int)tamanho;
}
std::string LerComAdaptador(const std::string &arquivo, const char *membro) {
    USERFUNCTIONS f = {};
    f.print = Receber;
    f.password = ResponderSenha;
    DCL o = {};
    o.lpszZipFN = arquivo.c_str();
    o.ncflag = 1;
    o.fQuiet = 2;
    char *nomes[1] = {(char *)membro};
    Entregue.clear();
    EXPECT_EQ(PK_OK, Wiz_SingleEntryUnzip(1, nomes, 0, nullptr, &o, &f)) << membro;
    return Entregue;
}

int DescritoresAbertos() {
    int n = 0;
    if (DIR *d = opendir("/proc/self/fd")) {
        while (readdir(d)) n++;
        closedir(d);
    }
    return n;
}

// Members of every kind the builder makes, encrypted and plain: empty,
// around the sample's minimum and size, over several blocks, stored by
// suffix or for lack of gain. Info-ZIP's unzip, libzip and the library's
// own reader give each one back byte for byte; a deflated member's data is
// zlib's level-6 stream of the whole file (the sample's stream goes on,
// nothing is inserted at its end), behind the 12-byte header when it is
// encrypted.
TEST_F(ZipBuild, MembrosDeTodosOsTamanhos) {
    const size_t K = 1024;
    struct Caso {
        const char *nome;
        std::string bytes;
        uint16_t metodo;
    } casos[] = {
        {"vazio.txt", "", ZIP_CM_DEFLATE},
        {"um.txt", "x", ZIP_CM_DEFLATE},
        {"curto.bin", Aleatorio(64 * K - 1, 1), ZIP_CM_DEFLATE},       // below the minimum: not sampled
        {"minimo.bin", Aleatorio(64 * K, 2), ZIP_CM_STORE},
        {"amostra.xml", Texto(256 * K), ZIP_CM_DEFLATE},
        {"amostra1.bin", Aleatorio(256 * K + 1, 3), ZIP_CM_STORE},
        {"grande.xml", Texto(3 * K * K + 17), ZIP_CM_DEFLATE},
        {"blocos.bin", Aleatorio(512 * K, 4), ZIP_CM_STORE},
        {"misto.dat", Aleatorio(256 * K, 5) + Texto(K * K), ZIP_CM_STORE},     // the sample decides
        {"misto2.dat", Texto(256 * K) + Aleatorio(K * K, 6), ZIP_CM_DEFLATE},
        {"pacote.zip", Texto(300000), ZIP_CM_STORE},
    };
    std::vector<std::string> nomes;
    for (const Caso &k : casos) nomes.push_back(Criar(k.nome, k.bytes));
    for (int cifrar : {1, 0}) {
        SCOPED_TRACE(cifrar ? "encrypted" : "plain");
        opcoes.fEncrypt = cifrar;
        std::string arquivo = pasta / (cifrar ? "cifrado.zip" : "claro.zip");
        ASSERT_EQ(ZipOk, Compactar(arquivo, nomes));
        int erro = 0;
        zip_t *za = zip_open(arquivo.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &erro);
        ASSERT_NE(za, nullptr);
        zip_set_default_password(za, "segredo");
        for (const Caso &k : casos) {
            zip_stat_t st;
            ASSERT_EQ(0, zip_stat(za, k.nome, 0, &st)) << k.nome;
            EXPECT_EQ(st.comp_method, k.metodo) << k.nome;
            EXPECT_EQ(st.encryption_method, cifrar ? ZIP_EM_TRAD_PKWARE : ZIP_EM_NONE) << k.nome;
            EXPECT_EQ(st.size, k.bytes.size()) << k.nome;
            EXPECT_EQ(st.crc, (uint32_t)crc32(0, (const Bytef *)k.bytes.data(), (uInt)k.bytes.size()))
                << k.nome;
            size_t dados = k.metodo == ZIP_CM_STORE ? k.bytes.size() : TamanhoDeflate(k.bytes);
            EXPECT_EQ(st.comp_size, dados + (cifrar ? 12 : 0)) << k.nome;
            zip_file_t *zf = zip_fopen(za, k.nome, 0);
            ASSERT_NE(zf, nullptr) << k.nome;
            std::string lido(k.bytes.size() + 1, '\0');
            EXPECT_EQ(zip_fread(zf, &lido[0], lido.size()), (zip_int64_t)k.bytes.size()) << k.nome;
            lido.resize(k.bytes.size());
            EXPECT_TRUE(lido == k.bytes) << k.nome;
            zip_fclose(zf);
            EXPECT_TRUE(LerComAdaptador(arquivo, k.nome) == k.bytes) << k.nome;
        }
        zip_discard(za);
        if (std::string(PEER_UNZIP).empty()) continue;
        std::string saida;
        EXPECT_EQ(0, ExecutarComando(std::string(PEER_UNZIP) + " -P segredo -t '" + arquivo + "'", &saida))
            << saida;
        std::string destino = pasta / (cifrar ? "x1" : "x0");
        EXPECT_EQ(0, ExecutarComando(std::string(PEER_UNZIP) + " -qq -P segredo '" + arquivo + "' -d '" +
                                     destino + "'"));
        for (const Caso &k : casos)
            EXPECT_TRUE(LerArquivoInteiro(destino + "/" + k.nome) == k.bytes) << k.nome;
    }
    if (std::string(PEER_UNZIP).empty()) GTEST_SKIP() << "unzip not found";
}

// The 11 leading bytes of the encryption header are random: two members
// with the same bytes and password, in one archive and in two, start with
// different encrypted headers.
TEST_F(ZipBuild, CabecalhoDeCifraAleatorio) {
    opcoes.fEncrypt = 1;
    std::string texto = Texto(1000);
    std::vector<std::string> nomes = {Criar("a.txt", texto), Criar("b.txt", texto)};
    std::vector<std::string> cabecalhos;
    for (const char *nome : {"um.zip", "dois.zip"}) {
        std::string arquivo = pasta / nome;
        ASSERT_EQ(ZipOk, Compactar(arquivo, nomes));
        int erro = 0;
        zip_t *za = zip_open(arquivo.c_str(), ZIP_RDONLY, &erro);
        ASSERT_NE(za, nullptr);
        for (zip_uint64_t i = 0; i < 2; i++) {
            zip_file_t *zf = zip_fopen_index(za, i, ZIP_FL_ENCRYPTED);
            ASSERT_NE(zf, nullptr);
            char cabecalho[11];
            ASSERT_EQ(zip_fread(zf, cabecalho, sizeof cabecalho), 11);
            cabecalhos.emplace_back(cabecalho, sizeof cabecalho);
            zip_fclose(zf);
        }
        zip_discard(za);
    }
    for (size_t i = 0; i < cabecalhos.size(); i++)
        for (size_t j = 0; j < i; j++) EXPECT_NE(cabecalhos[i], cabecalhos[j]) << i << " " << j;
}

// An input that opens but cannot be read fails the build as a read error:
// no archive is left, and the descriptor the library opened for it is
// closed again.
TEST_F(ZipBuild, EntradaIlegivel) {
    opcoes.fEncrypt = 1;
    std::string arquivo = pasta / "f.zip";
    int antes = DescritoresAbertos();
    EXPECT_EQ(ZipErroLeitura, Compactar(arquivo, {Criar("a.txt", Texto(300000)), "/proc/self/mem"}));
    EXPECT_FALSE(ArquivoExiste(arquivo));
    EXPECT_EQ(antes, DescritoresAbertos());
}

// An encrypted input longer than one block is read for its CRC first (the
// encryption header's check byte), then for its data: a file that changed
// in between fails as a read error instead of giving a member whose CRC is
// not its data's.
TEST_F(ZipBuild, EntradaAlteradaEntreAsLeituras) {
    std::string bytes = Texto(1024 * 1024);
    std::string caminho = Criar("muda.xml", bytes);
    int erro = 0;
    zip_t *za = zip_open((pasta / "x.zip").c_str(), ZIP_CREATE, &erro);
    ASSERT_NE(za, nullptr);
    AreaMembros *area = CriarAreaMembros();
    ASSERT_NE(area, nullptr);
    zip_source_t *fonte =
        CriarFonteMembro(za, area, caminho.c_str(), (int64_t)bytes.size(), 0, 6, "segredo");
    ASSERT_NE(fonte, nullptr);
    ASSERT_EQ(0, zip_source_open(fonte));
    bytes[600000] = '#';  // same size, one byte past the first block
    EscreverArquivoInteiro(caminho, bytes);
    std::vector<char> bloco(8192);
    zip_int64_t n;
    while ((n = zip_source_read(fonte, bloco.data(), bloco.size())) > 0) {
    }
    EXPECT_EQ(n, -1);
    EXPECT_EQ(zip_error_code_zip(zip_source_error(fonte)), ZIP_ER_READ);
    zip_source_close(fonte);
    zip_source_free(fonte);
    zip_discard(za);
    LiberarAreaMembros(area);
}

TEST(MensagensErroZip, Textos) {
    struct {
        int codigo;
        const char *texto;
    } casos[] = {{0, "ok"},
                 {4, "faltou mem\xf3ria"},
                 {16, "linha de comando errada"},
                 {18, "n\xe3o conseguiu abrir um arquivo especificado para leitura"},
                 {19, "erro desconhecido"},
                 {20, "erro desconhecido"},
                 {-1, "erro desconhecido"}};
    for (const auto &k : casos) EXPECT_STREQ(TextoErroZip(k.codigo), k.texto) << k.codigo;
}

}  // namespace
