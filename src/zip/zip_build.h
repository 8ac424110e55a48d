// Building side of the ZIP adapter: one operation that builds an archive
// from a list of files, or adds files to an archive that exists, driven by a
// command record, an options record and the callback record that the caller
// installs, with the result codes whose texts MensagensErroZip gives.
#ifndef VORMELIO_ZIP_BUILD_H
#define VORMELIO_ZIP_BUILD_H

#include <stdint.h>

// Result codes of ZpArchive.
enum {
    ZipOk = 0,
    ZipErroFimArquivo = 2,       // unexpected end of an existing archive
    ZipErroEstrutura = 3,        // an existing archive is not a valid archive
    ZipErroMemoria = 4,
    ZipErroLogica = 5,
    ZipErroFormatoComentario = 7,
    ZipErroInterrompido = 9,     // a callback refused to go on
    ZipErroTemporario = 10,      // the archive's temporary file
    ZipErroLeitura = 11,         // reading or positioning
    ZipErroNadaFazer = 12,       // no names
    ZipErroEscrita = 14,         // writing the archive
    ZipErroCriacao = 15,         // the archive cannot be opened for writing
    ZipErroParametros = 16,      // bad command: a repeated base name, a password not confirmed
    ZipErroAbrirEntrada = 18,    // an input file cannot be opened for reading
};

// Texts of the result codes 0 to 18.
enum { QuantidadeMensagensErroZip = 19 };
extern const char *const MensagensErroZip[QuantidadeMensagensErroZip];
// The text of a result code; "erro desconhecido" outside the table.
const char *TextoErroZip(int codigo);

// The callbacks. print gets every message of the operation (its result: the
// size taken); comment fills the archive comment when the options ask for
// one (buffer of TamComentarioZip bytes; 1 when filled); password answers
// a prompt into a buffer of the given size (0: answered). The split and the
// two service callbacks are never called.
enum { TamComentarioZip = 65536, TamRespostaSenhaZip = 81 };
typedef struct ZIPUSERFUNCTIONS {
    int (*print)(char *texto, unsigned long tamanho);
    int (*comment)(char *comentario);
    int (*password)(char *senha, int tamanho, const char *pergunta, const char *arquivo);
    int (*split)(char *arquivo);
    int (*ServiceApplication)(const char *arquivo, int64_t tamanho);
    int (*ServiceApplication64)(const char *arquivo, uint64_t tamanho);
} ZIPUSERFUNCTIONS;

// The callback record in force; the caller installs and releases it.
extern ZIPUSERFUNCTIONS *lpZipUserFunctions;

// The command: argc names at FNV, the archive's path (Windows form).
typedef struct ZCL {
    int argc;
    const char *lpszZipFN;
    char **FNV;
    const char *lpszAltFNL;   // must be null
} ZCL;

// The options. An archive that exists is added to: its members stay as
// they are, and a new name equal to a member's takes that member's place.
typedef struct ZPOPT {
    const char *Date;         // must be null: every file is taken
    const char *szRootDir;    // folder the names are relative to; null or "": as given
    int fEncrypt;             // 1: traditional PKWARE encryption, the password asked twice
    int fNoDirEntries;        // 1: no folder entries (the only form offered)
    int fQuiet;               // 1: no progress messages
    int fJunkDir;             // 1: members named by the base names of the paths
    int fComment;             // 1: the comment callback gives the archive comment
    int fLevel;               // compression level 0 to 9
} ZPOPT;

// The level the library's archives use.
enum { NivelCompressaoPadrao = 6 };

// Builds or extends the archive: 0, or a result code above.
int ZpArchive(ZCL comando, const ZPOPT *opcoes);

// An archive that lies inside another file, and where its extension goes:
// the old members are read from the bytes [Inicio, Inicio + Tamanho) of
// DescritorLeitura and copied as they are, and the whole extended archive
// is written once into DescritorEscrita, emptied first.
typedef struct ZipOrigem {
    int DescritorLeitura;
    int64_t Inicio;
    int64_t Tamanho;
    int64_t Modificacao;   // the old archive's time, seconds since 1970
    int DescritorEscrita;
} ZipOrigem;

// As ZpArchive, extending the archive of origem; comando.lpszZipFN names
// the file behind DescritorEscrita for the callbacks.
int ZpArchiveOrigem(ZCL comando, const ZPOPT *opcoes, const ZipOrigem *origem);

// The suffixes whose files are stored, not deflated, separated by ':'.
inline constexpr char SufixosArmazenados[] = ".Z:.zip:.zoo:.arc:.lzh:.arj";
// 1 when the name ends in one of them, in any case.
int SufixoArmazenado(const char *nome);

#endif
