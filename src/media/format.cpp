// The media header: its table of fields, their writing and reading, the CRC
// over bytes 0 to 886, the scrambled span 91 to 894 and the envelope's copy.
#include "media/format.h"

#include <inttypes.h>
#include <stdio.h>
#include <string.h>

#include "common/crc32.h"
#include "common/md5.h"
#include "common/scrambler.h"
#include "common/text.h"
#include "platform/clock.h"

// Builds, reads and checks a media header made of fixed-width text fields without terminators.
// Each row of this table gives a field's offset and width, and Campo turns them into a pointer for
// the other functions. A header starts blank, receives its fields, then its CRC, and is scrambled
// last, because the CRC text lies inside the scrambled span. Reading goes the other way:
// unscramble, check the CRC, then take the fields.
const DescricaoCampoCabecalho CamposCabecalho[QuantidadeCamposCabecalho] = {
    {0, 2, 0},      // CampoMarcaFormato
    {2, 12, 0},     // CampoClasse
    {15, 12, 0},    // CampoTipoDocumento
    {27, 1, 0},     // CampoAutenticacao
    {29, 14, 0},    // CampoDescricao
    {44, 2, 0},     // CampoVersaoMaior
    {46, 2, 0},     // CampoVersaoMenor
    {48, 2, 0},     // CampoVersaoRevisao
    {51, 9, 0},     // CampoTamanhoArquivo
    {61, 19, 0},    // CampoDataArquivo
    {81, 2, 0},     // CampoUFDestino
    {83, 2, 0},     // CampoVersaoDll1
    {85, 2, 0},     // CampoVersaoDll2
    {87, 2, 0},     // CampoVersaoDll3
    {89, 2, 0},     // CampoFimLinha1
    {91, 32, 1},    // CampoResumoArquivo
    {123, 20, 1},   // CampoChaveSeguranca
    {143, 1, 1},    // CampoCarimbo
    {271, 512, 1},  // CampoInfoAdicionais
    {783, 2, 1},    // CampoFimLinha2
    {785, 9, 1},    // CampoTamanhoParametros
    {794, 32, 1},   // CampoResumoParametros
    {826, 9, 1},    // CampoTamanhoComprovante
    {835, 32, 1},   // CampoResumoComprovante
    {867, 20, 1},   // CampoSenha
    {887, 8, 1},    // CampoCrc
};

// The stamp area: characters 192 to 501 of the additional information.
enum { InicioAreaCarimbo = 192, TamAreaCarimbo = 310 };

static const char MarcaFormato[] = "02";
static const char FimLinha[] = "\r\n";

// The field's value is its row number in the table, so the rows must keep the order of
// CampoCabecalho.
static inline unsigned char *Campo(unsigned char *cabecalho, CampoCabecalho campo) {
    return cabecalho + CamposCabecalho[campo].Deslocamento;
}

static inline const unsigned char *Campo(const unsigned char *cabecalho, CampoCabecalho campo) {
    return cabecalho + CamposCabecalho[campo].Deslocamento;
}

// The blanks matter: short texts are not padded when written, and the gaps between fields, such as
// byte 14, are not written by any field.
void IniciarCabecalho(unsigned char *cabecalho) {
    memset(cabecalho, ' ', TamCabecalhoMidia);
}

void GravarFixosCabecalho(unsigned char *cabecalho) {
    GravarCampoTexto(cabecalho, CampoMarcaFormato, MarcaFormato);
    GravarCampoTexto(cabecalho, CampoFimLinha1, FimLinha);
    GravarCampoTexto(cabecalho, CampoFimLinha2, FimLinha);
}

// Copies at most the field's width and leaves the rest as it was: "AB" over "XYZ" gives "ABZ", so
// a field that is rewritten needs LimparCampo first. A null value changes nothing.
void GravarCampoTexto(unsigned char *cabecalho, CampoCabecalho campo, const char *valor) {
    if (!valor) return;
    size_t largura = (size_t)CamposCabecalho[campo].Largura;
    memcpy(Campo(cabecalho, campo), valor, strnlen(valor, largura));
}

void LimparCampo(unsigned char *cabecalho, CampoCabecalho campo) {
    memset(Campo(cabecalho, campo), ' ', (size_t)CamposCabecalho[campo].Largura);
}

// Pads with zeros to nine digits, so 1234 becomes "000001234". The field is written even when the
// value is out of range, with just the leading characters of its text, so the caller must heed the
// -1.
int GravarCampoNumero(unsigned char *cabecalho, CampoCabecalho campo, int64_t valor) {
    char texto[32];
    snprintf(texto, sizeof texto, "%09" PRId64, valor);
    memcpy(Campo(cabecalho, campo), texto, (size_t)CamposCabecalho[campo].Largura);
    return valor < 0 || valor > MaxValorNumericoCabecalho ? -1 : 0;
}

// For a four-digit year the text has 19 characters, exactly the width of CampoDataArquivo.
void GravarCampoData(unsigned char *cabecalho, CampoCabecalho campo, int64_t instante) {
    HoraLocal hora;
    HoraLocalDeInstante(instante, &hora);
    char texto[64];
    snprintf(texto, sizeof texto, "%04d/%02d/%02d %02d:%02d:%02d", hora.ano, hora.mes, hora.dia,
             hora.hora, hora.minuto, hora.segundo);
    GravarCampoTexto(cabecalho, campo, texto);
}

void GravarCampoResumo(unsigned char *cabecalho, CampoCabecalho campo,
                       const unsigned char resumo[16]) {
    char texto[33];
    FormatarResumoMD5(resumo, texto);
    GravarCampoTexto(cabecalho, campo, texto);
}

char *LerCampoTexto(const unsigned char *cabecalho, CampoCabecalho campo, char *saida) {
    return CopiarSemBrancos(Campo(cabecalho, campo), CamposCabecalho[campo].Largura, saida);
}

// Keeps the blanks and adds a terminator, so saida needs the width plus one: 513 bytes for
// CampoInfoAdicionais.
char *LerCampoBruto(const unsigned char *cabecalho, CampoCabecalho campo, char *saida) {
    size_t largura = (size_t)CamposCabecalho[campo].Largura;
    memcpy(saida, Campo(cabecalho, campo), largura);
    saida[largura] = '\0';
    return saida;
}

// Drops trailing blanks only, since they are the field's padding; leading and inner ones belong to
// the password, so " a b  " gives " a b". saida needs 21 bytes, as the field is first copied
// whole.
char *LerSenhaCabecalho(const unsigned char *cabecalho, char *saida) {
    LerCampoBruto(cabecalho, CampoSenha, saida);
    size_t fim = strlen(saida);
    while (fim > 0 && saida[fim - 1] == ' ') fim--;
    saida[fim] = '\0';
    return saida;
}

// On failure valor is left untouched, which lets LerPartesCabecalho preset its lengths to -1.
int LerCampoNumero(const unsigned char *cabecalho, CampoCabecalho campo, int32_t *valor) {
    int lido = ConverterCampoNumerico(Campo(cabecalho, campo), CamposCabecalho[campo].Largura);
    if (lido < 0) return -1;
    *valor = lido;
    return 0;
}

// Compares the text, not the 16 bytes, so the hexadecimal letters must have the case that
// FormatarResumoMD5 writes.
int CampoResumoConfere(const unsigned char *cabecalho, CampoCabecalho campo,
                       const unsigned char resumo[16]) {
    char texto[33];
    FormatarResumoMD5(resumo, texto);
    return memcmp(Campo(cabecalho, campo), texto, 32) == 0;
}

char *LerVersaoCabecalho(const unsigned char *cabecalho, char *saida) {
    char maior[3], menor[3], revisao[3];
    LerCampoTexto(cabecalho, CampoVersaoMaior, maior);
    LerCampoTexto(cabecalho, CampoVersaoMenor, menor);
    LerCampoTexto(cabecalho, CampoVersaoRevisao, revisao);
    // Two characters for each part, two dots and the terminator make the 9 bytes saida must have,
    // as in "12.34.56".
    snprintf(saida, 9, "%s.%s.%s", maior, menor, revisao);
    return saida;
}

// Writing and checking both come through here, so they share one range and one starting value. The
// range stops short of the CRC field, so storing the result does not alter it.
uint32_t CalcularCrcCabecalho(const unsigned char *cabecalho) {
    return CalcularCrc32(cabecalho, TamAreaCrcCabecalho, 0xFFFFFFFFu);
}

void GravarCrcCabecalho(unsigned char *cabecalho) {
    char texto[9];
    // Leading zeros keep the text at eight characters, the whole field: 0x1a2b becomes "00001a2b".
    snprintf(texto, sizeof texto, "%08x", CalcularCrcCabecalho(cabecalho));
    GravarCampoTexto(cabecalho, CampoCrc, texto);
}

// Needs the unscrambled header, and matches lower-case digits only.
int CrcCabecalhoConfere(const unsigned char *cabecalho) {
    char texto[9];
    snprintf(texto, sizeof texto, "%08x", CalcularCrcCabecalho(cabecalho));
    return memcmp(Campo(cabecalho, CampoCrc), texto, 8) == 0;
}

// Works in place, so calling it twice does not restore the header; DesembaralharCabecalho does
// that.
void EmbaralharCabecalho(unsigned char *cabecalho) {
    Encripto(cabecalho + InicioEmbaralhadoCabecalho, cabecalho + InicioEmbaralhadoCabecalho,
             TamEmbaralhadoCabecalho);
}

void DesembaralharCabecalho(unsigned char *cabecalho) {
    Decripto(cabecalho + InicioEmbaralhadoCabecalho, cabecalho + InicioEmbaralhadoCabecalho,
             TamEmbaralhadoCabecalho);
}

// The mark '1' alone is not enough: the stamp area, header bytes 463 to 772, must also hold a
// character other than a blank or a zero byte.
int CabecalhoCarimbado(const unsigned char *cabecalho) {
    if (*Campo(cabecalho, CampoCarimbo) != '1') return 0;
    const unsigned char *area = Campo(cabecalho, CampoInfoAdicionais) + InicioAreaCarimbo;
    for (int i = 0; i < TamAreaCarimbo; i++)
        if (area[i] != ' ' && area[i] != '\0') return 1;
    return 0;
}

// Copies without a length check, so the envelope must hold a whole header from
// InicioCopiaCabecalhoEnvelope on.
void CabecalhoDoEnvelope(const unsigned char *envelope, unsigned char *cabecalho) {
    memcpy(cabecalho, envelope + InicioCopiaCabecalhoEnvelope, TamCabecalhoMidia);
}

// Finds where the archive begins, after the header, the parameters and the receipt: lengths 300
// and 200 put it 500 bytes past the header's end. Returns -1 for an unreadable length, with
// inicioArquivo not set, and -2 when the start lies beyond the file's end, with all outputs set.
int LerPartesCabecalho(const unsigned char *cabecalho, int64_t inicioCabecalho,
                       int64_t tamanhoArquivo, int32_t *tamParametros,
                       int32_t *tamComprovante, int64_t *inicioArquivo) {
    // A length that is no number stays -1; both are always read.
    int32_t l1 = -1, l2 = -1;
    int valido = LerCampoNumero(cabecalho, CampoTamanhoParametros, &l1) == 0;
    valido &= LerCampoNumero(cabecalho, CampoTamanhoComprovante, &l2) == 0;
    *tamParametros = l1;
    *tamComprovante = l2;
    if (!valido) return -1;
    int64_t inicio = inicioCabecalho + TamCabecalhoMidia + (int64_t)l1 + (int64_t)l2;
    *inicioArquivo = inicio;
    // A negative file size turns this test off; a start exactly at the end of the file passes.
    if (tamanhoArquivo >= 0 && inicio > tamanhoArquivo) return -2;
    return 0;
}
