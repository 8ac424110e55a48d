// The bytes of a media: the 895-byte header and its fields, the header CRC
// and scrambled span, the optional envelope, the 14-line parameter record and
// the parameter area's lines, the input-list text and its two sets of rules.
// Writers and readers of a media go through these functions; no other file
// knows an offset.
#ifndef VORMELIO_MEDIA_FORMAT_H
#define VORMELIO_MEDIA_FORMAT_H

#include <stdint.h>

#include "Vormelio.h"

enum {
    TamCabecalhoMidia = 895,
    TamEnvelopeMidia = 1572,
    InicioCopiaCabecalhoEnvelope = 675,   // the envelope's plain copy of the header
    InicioEmbaralhadoCabecalho = 91,      // bytes 91 to 894 are one scrambling run
    TamEmbaralhadoCabecalho = 804,
    TamAreaCrcCabecalho = 887,            // the CRC covers bytes 0 to 886
    TamInfoAdicionais = 512,
    TamSenhaCabecalho = 20,
    LinhasRegistroParametros = 14,
    MaxValorNumericoCabecalho = 999999999,
};

// The header's fields, in the order of their offsets.
enum CampoCabecalho {
    CampoMarcaFormato,        // "02"
    CampoClasse,
    CampoTipoDocumento,
    CampoAutenticacao,        // first character of the options
    CampoDescricao,
    CampoVersaoMaior,
    CampoVersaoMenor,
    CampoVersaoRevisao,
    CampoTamanhoArquivo,      // size of the archive part, 9 digits
    CampoDataArquivo,         // archive's modification time, local time
    CampoUFDestino,
    CampoVersaoDll1,          // the library's own version, three parts
    CampoVersaoDll2,
    CampoVersaoDll3,
    CampoFimLinha1,           // CR LF
    CampoResumoArquivo,       // MD5 of the archive part
    CampoChaveSeguranca,
    CampoCarimbo,             // stamp indication: blank or '1'
    CampoInfoAdicionais,
    CampoFimLinha2,           // CR LF
    CampoTamanhoParametros,   // L1
    CampoResumoParametros,    // MD5 of the stored (scrambled) parameter area
    CampoTamanhoComprovante,  // L2; blanks without a receipt
    CampoResumoComprovante,   // MD5 of the receipt's plain bytes
    CampoSenha,
    CampoCrc,                 // "%08x" over bytes 0 to 886
    QuantidadeCamposCabecalho
};

struct DescricaoCampoCabecalho {
    int16_t Deslocamento;
    int16_t Largura;
    char Embaralhado;   // 1: stored inside the scrambled span
};

// One row per field, indexed by CampoCabecalho.
extern const DescricaoCampoCabecalho CamposCabecalho[QuantidadeCamposCabecalho];

// Room for the trimmed or raw text of the widest field and its NUL.
enum { TamTextoCampoCabecalho = TamInfoAdicionais + 1 };

// ---- Header ---------------------------------------------------------------

// 895 blanks.
void IniciarCabecalho(unsigned char *cabecalho);
// The format marker and the two CR LF pairs.
void GravarFixosCabecalho(unsigned char *cabecalho);

// Copies the first min(length, width) bytes of valor into the field as they
// are (no NUL); the rest of the field is left as it stands. A null valor
// writes nothing.
void GravarCampoTexto(unsigned char *cabecalho, CampoCabecalho campo, const char *valor);
// Fills the field with blanks.
void LimparCampo(unsigned char *cabecalho, CampoCabecalho campo);
// The value zero-filled to 9 digits; 0, or -1 when it lies outside 0 to
// 999,999,999 (the field then holds the first 9 characters of the number).
int GravarCampoNumero(unsigned char *cabecalho, CampoCabecalho campo, int64_t valor);
// The instant (seconds since 1970 UTC) as local "%04d/%02d/%02d %02d:%02d:%02d".
void GravarCampoData(unsigned char *cabecalho, CampoCabecalho campo, int64_t instante);
// The 16-byte digest as 32 lower-case hexadecimal characters.
void GravarCampoResumo(unsigned char *cabecalho, CampoCabecalho campo,
                       const unsigned char resumo[16]);

// The field without its leading blanks and NULs and its trailing blanks;
// saida holds at least the field's width + 1 bytes.
char *LerCampoTexto(const unsigned char *cabecalho, CampoCabecalho campo, char *saida);
// The field's bytes as they stand, and a NUL (width + 1 bytes).
char *LerCampoBruto(const unsigned char *cabecalho, CampoCabecalho campo, char *saida);
// The media password: the field without its trailing blanks only (21 bytes).
char *LerSenhaCabecalho(const unsigned char *cabecalho, char *saida);
// A numeric field read as atoi reads it (blanks first, up to the first
// non-digit; a blank field is 0): 0 with the value, or -1 when it is not a
// non-negative number.
int LerCampoNumero(const unsigned char *cabecalho, CampoCabecalho campo, int32_t *valor);
// 1 when the field holds the digest's 32-character text, case-sensitively.
int CampoResumoConfere(const unsigned char *cabecalho, CampoCabecalho campo,
                       const unsigned char resumo[16]);
// The caller's version parts of the header, trimmed, as "%s.%s.%s" (9 bytes).
char *LerVersaoCabecalho(const unsigned char *cabecalho, char *saida);

// The CRC of bytes 0 to 886 (preset all ones, no final inversion).
uint32_t CalcularCrcCabecalho(const unsigned char *cabecalho);
// Writes that CRC into its field.
void GravarCrcCabecalho(unsigned char *cabecalho);
// 1 when the CRC field holds the CRC of the plain header.
int CrcCabecalhoConfere(const unsigned char *cabecalho);

// One scrambling run over bytes 91 to 894, in place, and its inverse.
void EmbaralharCabecalho(unsigned char *cabecalho);
void DesembaralharCabecalho(unsigned char *cabecalho);

// 1 when the stamp indication is '1' and the stamp area of the additional
// information holds a byte other than a blank or a NUL.
int CabecalhoCarimbado(const unsigned char *cabecalho);

// The plain header copy that an envelope carries, copied into cabecalho.
void CabecalhoDoEnvelope(const unsigned char *envelope, unsigned char *cabecalho);

// Where the parts lie, from a plain header: the lengths L1 and L2 (L2 0
// without a receipt) and the archive part's offset in the file. 0; -1 when
// a length is not a non-negative number, given then as -1 beside the other
// as read, so that a reader can refuse each in its turn; -2 when the parts
// do not fit in a file of tamanhoArquivo bytes (give -1 to skip that test).
// inicioCabecalho is 0, or the envelope's length when one leads the file.
int LerPartesCabecalho(const unsigned char *cabecalho, int64_t inicioCabecalho,
                       int64_t tamanhoArquivo, int32_t *tamParametros,
                       int32_t *tamComprovante, int64_t *inicioArquivo);

// ---- Parameter area ---------------------------------------------------------

// The values of one record, lines 1 to 14 (null counts as empty).
enum LinhaRegistro {
    LinhaLista, LinhaNomeMidia, LinhaComprovante, LinhaClasse, LinhaTipoDocumento,
    LinhaDescricao, LinhaChave, LinhaOpcoes, LinhaVersaoMaior, LinhaVersaoMenor,
    LinhaVersaoRevisao, LinhaUF, LinhaInfoAdicionais, LinhaSenha
};

// The record's length: the fourteen values' lengths plus 28; -1 when the
// record would be larger than the format can describe (999,999,999 bytes).
int64_t TamanhoRegistroParametros(const char *const valores[LinhasRegistroParametros]);
// Writes the record ("%s\r\n" fourteen times, no NUL) at destino, which
// holds TamanhoRegistroParametros bytes.
void FormatarRegistroParametros(const char *const valores[LinhasRegistroParametros],
                                char *destino);
// The next line of an unscrambled area from *posicao: 1 with its start and
// length (the CR and the byte after it passed); 0 at the end of the area;
// -1 when a line has no CR before the end of the area.
int ProximaLinhaParametros(const char *area, int32_t tamanho, int32_t *posicao,
                           const char **inicio, int32_t *comprimento);

// ---- Input list ---------------------------------------------------------------

enum {
    MaxParametrosEntrada = 5,
    TamParametroEntrada = 300,     // each parameter keeps its first 299 characters
    TamExtensaoDestino = 30,
    TamIdCertificado = 100,
    TamMD5Esperado = 32,
};

// One entry of the list as read: its parameters and how many there are.
struct EntradaLista {
    char Parametros[MaxParametrosEntrada][TamParametroEntrada];
    int Quantidade;   // 1 to 5
};

// Writers: ';' always ends an entry. Readers: ';' ends an entry only after
// its first ',', or when nothing came before it in the entry (an empty
// entry, which both skip).
enum RegrasLista { RegrasEscritor, RegrasLeitor };

// Called for every finished entry whose first parameter is not empty; 0 to
// go on, anything else stops the reading with that result.
typedef int (*TratarEntradaLista)(const EntradaLista *entrada, void *dados);

// Results of PercorrerListaArquivos besides 0 and the handler's own.
enum {
    FalhaListaExcessoArquivos = -101,    // a character read while *contagem >= 100
    FalhaListaExcessoParametros = -102,  // a character of a sixth parameter
};

// Reads the list text one character at a time and hands every entry to
// tratar. *contagem is the caller's count of entries (of members, for a
// reader), kept up by the handler; a character read while it stands at 100
// or more is refused. The two refusals write their messages into msg.
int PercorrerListaArquivos(const char *lista, RegrasLista regras, int32_t *contagem,
                           TratarEntradaLista tratar, void *dados, char *msg, int tamMsg);

// The reader's base name of a list path, as the writer names its member
// (NomeBaseCaminho).
char *NomeBaseLeitor(const char *caminho, char *saida, int tamanho);

// ---- Texts ------------------------------------------------------------------

inline constexpr char MsgListaExcessoArquivos[] = "Excesso de arquivos de entrada! O limite é %d.";     // "%d" with 100
inline constexpr char MsgListaExcessoParametros[] = "Excedeu o limite de %d parametros por arquivo de entrada!.";   // "%d" with 5

#endif
