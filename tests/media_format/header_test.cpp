// The media header: fields at their offsets, CRC, scrambled span, reading
// back, the envelope's copy and malformed headers.
#include <gtest/gtest.h>

#include <string.h>
#include <zlib.h>

#include <string>

#include "common/md5.h"
#include "common/scrambler.h"
#include "media/format.h"

namespace {

// Takes an explicit length, so padding and zero bytes inside the slice stay in the comparison.
std::string Bytes(const unsigned char *c, int inicio, int largura) {
    return std::string((const char *)c + inicio, (size_t)largura);
}

// One row per field. The expected bytes include the padding, because they are compared with a
// slice of exactly the field's width.
struct CampoEsperado {
    CampoCabecalho campo;
    int deslocamento;
    int largura;
    const char *valor;   // what the writer is given
    std::string gravado; // the field's bytes afterwards
};

// Every field written with a known value lands at its offset, cut or padded.
TEST(CabecalhoMidia, CamposNosSeusDeslocamentos) {
    // Short values are padded with spaces on the right and long ones lose their tail: "1" in two
    // bytes becomes "1 " and "234" becomes "23". Digits get no special treatment from the text
    // writer, so "0000000771" is cut to "000000077" like any other text. Leading spaces are kept.
    const CampoEsperado casos[] = {
        {CampoMarcaFormato, 0, 2, "02", "02"},
        {CampoClasse, 2, 12, "CL_ESPECIAL_LONGA", "CL_ESPECIAL_"},
        {CampoTipoDocumento, 15, 12, "NFE", "NFE         "},
        {CampoAutenticacao, 27, 1, "3", "3"},
        {CampoDescricao, 29, 14, " desc ", " desc         "},
        {CampoVersaoMaior, 44, 2, "1", "1 "},
        {CampoVersaoMenor, 46, 2, "234", "23"},
        {CampoVersaoRevisao, 48, 2, "07", "07"},
        {CampoDataArquivo, 61, 19, "2026/12/26 05:59:01", "2026/12/26 05:59:01"},
        {CampoUFDestino, 81, 2, "SP", "SP"},
        {CampoVersaoDll1, 83, 2, "5", "5 "},
        {CampoVersaoDll2, 85, 2, "8", "8 "},
        {CampoVersaoDll3, 87, 2, "13", "13"},
        {CampoFimLinha1, 89, 2, "\r\n", "\r\n"},
        {CampoTamanhoArquivo, 51, 9, "0000000771", "000000077"},
        {CampoResumoArquivo, 91, 32, "d41d8cd98f00b204e9800998ecf8427eX", "d41d8cd98f00b204e9800998ecf8427e"},
        {CampoChaveSeguranca, 123, 20, "chave-de-seguranca-muito-longa", "chave-de-seguranca-m"},
        {CampoCarimbo, 143, 1, "1", "1"},
        {CampoInfoAdicionais, 271, 512, " info", " info" + std::string(507, ' ')},
        {CampoFimLinha2, 783, 2, "\r\n", "\r\n"},
        {CampoTamanhoParametros, 785, 9, "000000123", "000000123"},
        {CampoResumoParametros, 794, 32, "0123456789abcdef0123456789abcdef", "0123456789abcdef0123456789abcdef"},
        {CampoTamanhoComprovante, 826, 9, "000000042", "000000042"},
        {CampoResumoComprovante, 835, 32, "fedcba9876543210fedcba9876543210", "fedcba9876543210fedcba9876543210"},
        {CampoSenha, 867, 20, " senha", " senha              "},
        {CampoCrc, 887, 8, "1a2b3c4d5", "1a2b3c4d"},
    };
    for (const CampoEsperado &k : casos) {
        SCOPED_TRACE(k.deslocamento);
        EXPECT_EQ(CamposCabecalho[k.campo].Deslocamento, k.deslocamento);
        EXPECT_EQ(CamposCabecalho[k.campo].Largura, k.largura);
        // The scrambled part starts with the field at 91. The line end at 89 to 90 is the last
        // plain field.
        EXPECT_EQ(CamposCabecalho[k.campo].Embaralhado, k.deslocamento >= 91 ? 1 : 0);
        unsigned char c[TamCabecalhoMidia];
        // A new header for each case, filled with spaces. The checks on both sides of the field
        // depend on that fill.
        IniciarCabecalho(c);
        GravarCampoTexto(c, k.campo, k.valor);
        EXPECT_EQ(Bytes(c, k.deslocamento, k.largura), k.gravado);
        // Nothing outside the field changes.
        EXPECT_EQ(Bytes(c, 0, k.deslocamento), std::string((size_t)k.deslocamento, ' '));
        // For the last field this is 887 + 8 = 895, so the slice after it is empty and the
        // comparison still holds.
        int depois = k.deslocamento + k.largura;
        EXPECT_EQ(Bytes(c, depois, TamCabecalhoMidia - depois),
                  std::string((size_t)(TamCabecalhoMidia - depois), ' '));
    }
}

// The fields tile the header: in offset order, without overlaps, ending at 895.
TEST(CabecalhoMidia, CamposNaoSeSobrepoem) {
    // Holds the end of the previous field. A gap is accepted, such as byte 14 between the class,
    // which covers 2 to 13, and the document type at 15; a start below the previous end is not.
    int fim = 0;
    for (int i = 0; i < QuantidadeCamposCabecalho; i++) {
        EXPECT_GE(CamposCabecalho[i].Deslocamento, fim) << i;
        fim = CamposCabecalho[i].Deslocamento + CamposCabecalho[i].Largura;
    }
    EXPECT_EQ(fim, TamCabecalhoMidia);
}

// Numbers are padded with zeros on the left, unlike text. A value that is refused with -1 still
// leaves nine characters in the field: for -5 the sign takes the first place and the zeros follow
// it.
TEST(CabecalhoMidia, NumerosDataResumo) {
    struct {
        int64_t valor;
        const char *gravado;
        int resultado;
    } numeros[] = {
        {0, "000000000", 0},
        {1234, "000001234", 0},
        {999999999, "999999999", 0},
        {1000000000, "100000000", -1},  // first 9 characters; refused
        {-5, "-00000005", -1},
    };
    for (const auto &k : numeros) {
        unsigned char c[TamCabecalhoMidia];
        IniciarCabecalho(c);
        EXPECT_EQ(GravarCampoNumero(c, CampoTamanhoParametros, k.valor), k.resultado);
        EXPECT_EQ(Bytes(c, 785, 9), k.gravado);
    }
    unsigned char c[TamCabecalhoMidia];
    IniciarCabecalho(c);
    GravarCampoNumero(c, CampoTamanhoArquivo, 77);
    EXPECT_EQ(Bytes(c, 51, 9), "000000077");
    // The expected text is in UTC, so the zone is fixed before the date is formatted; tzset makes
    // the C library take up the new value. The setting stays in force for the rest of the process.
    setenv("TZ", "UTC", 1);
    tzset();
    GravarCampoData(c, CampoDataArquivo, 1767001506);  // 2025-12-29 09:45:06 UTC
    EXPECT_EQ(Bytes(c, 61, 19), "2025/12/29 09:45:06");
    unsigned char resumo[16];
    CalcularMD5("", 0, resumo);
    // Sixteen digest bytes become 32 lowercase hexadecimal digits, which fill the field exactly.
    GravarCampoResumo(c, CampoResumoComprovante, resumo);
    EXPECT_EQ(Bytes(c, 835, 32), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_TRUE(CampoResumoConfere(c, CampoResumoComprovante, resumo));
    c[835] = 'D';  // digests compare case-sensitively
    EXPECT_FALSE(CampoResumoConfere(c, CampoResumoComprovante, resumo));
}

// Write, CRC, scramble, then read back as a reader does.
TEST(CabecalhoMidia, IdaEVolta) {
    unsigned char c[TamCabecalhoMidia];
    IniciarCabecalho(c);
    GravarFixosCabecalho(c);
    GravarCampoTexto(c, CampoClasse, "CL_PADRAO");
    GravarCampoTexto(c, CampoTipoDocumento, " NFE ");
    GravarCampoTexto(c, CampoVersaoMaior, "1");
    GravarCampoTexto(c, CampoVersaoMenor, "02");
    GravarCampoTexto(c, CampoSenha, "  pw  ");
    std::string info(TamInfoAdicionais, 'i');
    GravarCampoTexto(c, CampoInfoAdicionais, info.c_str());
    GravarCampoNumero(c, CampoTamanhoParametros, 123);
    // Must follow the last field write and come before the scrambling: the CRC is taken over the
    // plain bytes, so changing a covered field later would make it stale.
    GravarCrcCabecalho(c);
    unsigned char plano[TamCabecalhoMidia];
    // The plain header is kept as the reference for both the scrambled bytes and the restored
    // ones.
    memcpy(plano, c, sizeof c);
    EmbaralharCabecalho(c);
    EXPECT_EQ(0, memcmp(c, plano, InicioEmbaralhadoCabecalho));
    EXPECT_NE(0, memcmp(c + 91, plano + 91, 804));
    // One scrambler run over exactly the span 91 to 894.
    unsigned char esperado[804];
    // The span is 895 - 91 = 804 bytes. Scrambling the plain copy in a single call and comparing
    // shows that the header was not scrambled field by field.
    Encripto(plano + 91, esperado, 804);
    EXPECT_EQ(0, memcmp(c + 91, esperado, 804));

    // The CRC field at 887 lies inside the scrambled span, so a reader has to unscramble before it
    // can check the CRC or read the later fields.
    DesembaralharCabecalho(c);
    EXPECT_EQ(0, memcmp(c, plano, sizeof c));
    EXPECT_TRUE(CrcCabecalhoConfere(c));
    char texto[TamTextoCampoCabecalho];
    EXPECT_STREQ(LerCampoTexto(c, CampoClasse, texto), "CL_PADRAO");
    // An ordinary text field loses the spaces on both sides, while the password below loses only
    // the trailing ones: "  pw  " is read as "  pw".
    EXPECT_STREQ(LerCampoTexto(c, CampoTipoDocumento, texto), "NFE");
    EXPECT_STREQ(LerSenhaCabecalho(c, texto), "  pw");
    // The text fills all 512 bytes, so the raw read has no padding to show and the result equals
    // what was written.
    EXPECT_EQ(LerCampoBruto(c, CampoInfoAdicionais, texto), info);
    // The parts are "1 ", "02" and a blank revision. Padding is dropped from each part, but both
    // dots remain.
    EXPECT_STREQ(LerVersaoCabecalho(c, texto), "1.02.");
    // The test never writes the format mark or the two line ends itself; they come from
    // GravarFixosCabecalho.
    EXPECT_EQ(Bytes(c, 0, 2), "02");
    EXPECT_EQ(Bytes(c, 89, 2), "\r\n");
    EXPECT_EQ(Bytes(c, 783, 2), "\r\n");
}

// The CRC covers bytes 0 to 886 exactly: any one changed byte there is seen,
// the CRC field itself aside.
TEST(CabecalhoMidia, CrcDetectaQualquerByteAlterado) {
    unsigned char c[TamCabecalhoMidia];
    IniciarCabecalho(c);
    GravarFixosCabecalho(c);
    GravarCampoTexto(c, CampoChaveSeguranca, "chave");
    GravarCrcCabecalho(c);
    char crc[9];
    // The lambda's buffer is static because the pointer it returns is still read after the lambda
    // has ended. Nine bytes hold eight hexadecimal digits and the terminator.
    EXPECT_STREQ(LerCampoBruto(c, CampoCrc, crc), [&] {
        static char t[9];
        snprintf(t, sizeof t, "%08x", CalcularCrcCabecalho(c));
        return t;
    }());
    // Independently: bytes 0 to 886, preset all ones, no final inversion
    // (zlib inverts on both sides).
    ASSERT_EQ(TamAreaCrcCabecalho, 887);
    char independente[9];
    // Starting zlib's crc32 from 0 gives the all-ones preset, and the complement undoes its final
    // inversion. The cast keeps the low 32 bits where uLong is wider.
    snprintf(independente, sizeof independente, "%08x", (unsigned)~crc32(0uL, c, 887));
    EXPECT_STREQ(crc, independente);
    for (int i = 0; i < TamAreaCrcCabecalho; i++) {
        // Each round starts from an intact copy, so exactly one byte differs when the CRC is
        // checked.
        unsigned char copia[TamCabecalhoMidia];
        memcpy(copia, c, sizeof c);
        copia[i] ^= 0x01;
        EXPECT_FALSE(CrcCabecalhoConfere(copia)) << i;
    }
}

// A header counts as stamped when the indication is "1" and bytes 192 to 501 of the additional
// information hold something other than spaces or zero bytes. The rows at 191 and 502 sit just
// outside that range, and the last row leaves the whole area blank.
TEST(CabecalhoMidia, Carimbo) {
    struct {
        const char *indicacao;
        int posicao;   // in the additional information; -1: none
        char byte;
        int carimbado;
    } casos[] = {
        {"1", 192, 'x', 1}, {"1", 501, 'x', 1}, {"1", 191, 'x', 0}, {"1", 502, 'x', 0},
        {"1", 300, '\0', 0}, {" ", 300, 'x', 0}, {"1", -1, 0, 0},
    };
    for (const auto &k : casos) {
        unsigned char c[TamCabecalhoMidia];
        IniciarCabecalho(c);
        GravarCampoTexto(c, CampoCarimbo, k.indicacao);
        // The additional information starts at header byte 271, so position 192 is header byte 463
        // and position 501 is byte 772.
        if (k.posicao >= 0) c[271 + k.posicao] = (unsigned char)k.byte;
        EXPECT_EQ(CabecalhoCarimbado(c), k.carimbado) << k.posicao;
    }
}

// LerPartesCabecalho on a header whose L1 and L2 fields hold the given texts.
int PartesDe(const char *textoL1, const char *textoL2, int64_t envelope, int64_t tamanhoArquivo,
             int32_t *l1, int32_t *l2, int64_t *inicio) {
    unsigned char c[TamCabecalhoMidia];
    IniciarCabecalho(c);
    // Copies nine raw bytes instead of using the number writer, so that malformed text can get
    // into the fields. Both texts must therefore have at least nine characters.
    memcpy(c + 785, textoL1, 9);
    memcpy(c + 826, textoL2, 9);
    *l1 = *l2 = -7;
    *inicio = -7;
    // The outputs were preset to -7, a value no case expects, so one that was not set cannot pass
    // for a result.
    return LerPartesCabecalho(c, envelope, tamanhoArquivo, l1, l2, inicio);
}

// A header read from any file: lengths that are no numbers or lie past the
// file's end are refused before anything is read or allocated.
TEST(CabecalhoMidia, PartesDeCabecalhosMalformados) {
    // The file's content starts at envelope + 895 + L1 + L2, with a blank L2 counting as 0: 895 +
    // 10 + 5 = 910, and behind an envelope 1572 + 910 = 2482. A start equal to the file size is
    // accepted, as in the 2482 and 895 rows; one byte short, 905 against 904, gives -2. A negative
    // length gives -1.
    struct {
        const char *l1;
        const char *l2;
        int64_t envelope;
        int64_t tamanhoArquivo;
        int resultado;
        int64_t inicioArquivo;
    } casos[] = {
        {"000000010", "         ", 0, 2000, 0, 905},
        {"000000010", "000000005", 0, 2000, 0, 910},
        {"000000010", "000000005", 1572, 2000, -2, 0},
        {"000000010", "000000005", 1572, 2482, 0, 2482},
        {"000000010", "000000000", 0, 904, -2, 0},
        {"  0000010", "00000005x", 0, 2000, 0, 910},   // read as atoi reads
        {"-00000001", "         ", 0, 2000, -1, 0},
        {"000000010", "-00000099", 0, 2000, -1, 0},
        {"999999999", "999999999", 0, 2000, -2, 0},
        {"abcdefghi", "         ", 0, 895, 0, 895},
    };
    for (const auto &k : casos) {
        SCOPED_TRACE(std::string(k.l1) + "/" + k.l2);
        int32_t l1, l2;
        int64_t inicio;
        int r = PartesDe(k.l1, k.l2, k.envelope, k.tamanhoArquivo, &l1, &l2, &inicio);
        EXPECT_EQ(r, k.resultado);
        // The outputs are compared only on success; for refused headers this test looks at the
        // result alone.
        if (r == 0) {
            EXPECT_EQ(inicio, k.inicioArquivo);
            EXPECT_GE(l1, 0);
            EXPECT_GE(l2, 0);
        }
    }
}

// A length that is no number is given as -1 beside the other as read, so
// that the reader can refuse each when it comes to its part.
TEST(CabecalhoMidia, PartesDizemQualTamanhoFalta) {
    struct {
        const char *l1;
        const char *l2;
        int32_t tamParametros, tamComprovante;
    } casos[] = {
        {"-00000001", "000000005", -1, 5},
        {"000000010", "-00000099", 10, -1},
        {"-00000002", "-00000099", -1, -1},
    };
    for (const auto &k : casos) {
        SCOPED_TRACE(std::string(k.l1) + "/" + k.l2);
        int32_t l1, l2;
        int64_t inicio;
        // One bad length is enough for the result -1, yet both outputs are filled: the first row
        // still delivers 5 for the second length.
        EXPECT_EQ(-1, PartesDe(k.l1, k.l2, 0, -1, &l1, &l2, &inicio));
        EXPECT_EQ(k.tamParametros, l1);
        EXPECT_EQ(k.tamComprovante, l2);
    }
}

// The envelope's bytes 675 to 1569 are the header; its password and L1 are
// the copy's fields (envelope bytes 1542 and 1460).
TEST(EnvelopeMidia, CopiaDoCabecalho) {
    unsigned char envelope[TamEnvelopeMidia];
    // The filler differs from the header's spaces, so a copy taken from a wrong offset would show.
    memset(envelope, 'E', sizeof envelope);
    unsigned char copia[TamCabecalhoMidia];
    IniciarCabecalho(copia);
    GravarCampoTexto(copia, CampoSenha, "senha");
    GravarCampoNumero(copia, CampoTamanhoParametros, 42);
    memcpy(envelope + 675, copia, sizeof copia);
    // Envelope offsets are 675 plus the header offset: 675 + 867 = 1542 for the password and 675 +
    // 785 = 1460 for the length.
    EXPECT_EQ(std::string((char *)envelope + 1542, 5), "senha");
    EXPECT_EQ(std::string((char *)envelope + 1460, 9), "000000042");
    unsigned char c[TamCabecalhoMidia];
    CabecalhoDoEnvelope(envelope, c);
    EXPECT_EQ(0, memcmp(c, copia, sizeof c));
    char senha[21];
    EXPECT_STREQ(LerSenhaCabecalho(c, senha), "senha");
    int32_t l1 = 0;
    ASSERT_EQ(LerCampoNumero(c, CampoTamanhoParametros, &l1), 0);
    EXPECT_EQ(l1, 42);
    // Changes the envelope and not c, so the header has to be extracted again before the field is
    // read. All nine bytes are replaced, without a terminator.
    memcpy(envelope + 1460, "-12345678", 9);
    CabecalhoDoEnvelope(envelope, c);
    EXPECT_EQ(LerCampoNumero(c, CampoTamanhoParametros, &l1), -1);
}

}  // namespace
