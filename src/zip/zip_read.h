// Reading side of the ZIP adapter: the archive passes that the media reader
// drives (test, listing, one member streamed through the output callback,
// extraction into a folder) and one member into memory, with the option and
// callback records of those passes and the result codes they report.
#ifndef VORMELIO_ZIP_READ_H
#define VORMELIO_ZIP_READ_H

#include <stddef.h>
#include <stdint.h>

// Result codes of the passes.
enum {
    PK_OK = 0,          // no error
    PK_WARN = 1,        // warning only (as for bytes before the archive)
    PK_ERR = 2,         // error in the archive
    PK_BADERR = 3,      // severe error in the archive
    PK_MEM = 4,         // no memory during initialisation
    PK_MEM2 = 5,        // no memory for the password
    PK_MEM3 = 6,        // no memory while decompressing
    PK_MEM4 = 7,        // no memory decompressing to memory
    PK_MEM5 = 8,
    PK_NOZIP = 9,       // archive not found or not an archive
    PK_PARAM = 10,      // bad or illegal parameters
    PK_FIND = 11,       // no members found
    PK_DISK = 50,       // disk full
    PK_EOF = 51,        // unexpected end of file
    IZ_DIR = 76,
    IZ_CREATED_DIR = 77,
    IZ_VOL_LABEL = 78,
    IZ_EF_TRUNC = 79,
    IZ_CTRLC = 80,
    IZ_UNSUP = 81,      // no members found: all unsupported compression/encryption
    IZ_BADPWD = 82      // no members found: all with a wrong password
};

// Texts of the result codes 0 to 82.
enum { QuantidadeMensagensErroUnzip = 83 };
extern const char *const MensagensErroUnzip[QuantidadeMensagensErroUnzip];
// The text of a result code, also for codes outside the table.
const char *TextoErroUnzip(int codigo);

// A destination of a member's plain bytes, block by block: PK_OK to go on,
// or the code that stops the member.
typedef int (*DestinoMembro)(void *contexto, char *bytes, size_t n);

// Callbacks of a pass. print receives messages and, in a pass with ncflag 1,
// the members' bytes; it returns the number of bytes it took (a smaller
// non-negative number fails the pass as a full disk). replace is asked
// before an existing file is overwritten when noflag is 0 (1: overwrite).
// password fills the answer area for an encrypted member (0: given).
// SendApplicationMessage is called once per member of a listing.
typedef struct USERFUNCTIONS {
    int (*print)(char *texto, unsigned long tamanho);
    void (*sound)(void);
    int (*replace)(char *nome, unsigned tamanho);
    int (*password)(char *resposta, int tamanho, const char *pergunta, const char *membro);
    void (*SendApplicationMessage)(uint64_t tamanho, uint64_t tamanhoComprimido,
                                   unsigned taxa, unsigned mes, unsigned dia, unsigned ano,
                                   unsigned hora, unsigned minuto, char marca,
                                   const char *membro, const char *metodo, uint32_t crc,
                                   char cripto);
    // Test pass, per member, both optional. The pass unpacks members ahead
    // of the one it announces, several at once; print and FimTestado still
    // come member by member, in archive order (password may be asked for a
    // member ahead). InicioTestado comes when a member's unpacking starts,
    // possibly ahead, with its stored name and its place among the members
    // the pass tests (0 for the first); it may give a destination for the
    // member's plain bytes (a result other than PK_OK fails the member with
    // that code). It comes again for a member whose unpacking starts over;
    // the destination it gives then takes the member's bytes from the
    // start. FimTestado comes once per member with the result code, the
    // destination's context (null without one) and, when ResumirTestados is
    // 1 and the member came out whole, its MD5 (else null); it returns the
    // code that counts for the member.
    int (*InicioTestado)(const char *membro, int ordem, DestinoMembro *destino, void **contexto);
    int (*FimTestado)(const char *membro, int codigo, const unsigned char *resumo, void *contexto);
    int ResumirTestados;
    // Totals written by a listing.
    uint64_t TotalSizeComp;
    uint64_t TotalSize;
    uint32_t NumMembers;
} USERFUNCTIONS;

// Options of a pass. ntflag 1 with nvflag 1 tests every member and prints
// one "    testing: " line per member, holding its stored name; ntflag 0 with
// nvflag 1 lists; ncflag 1 delivers members' bytes through print; with all
// three 0 members are extracted into lpszExtractDir, stored paths dropped
// (ndflag 0). fQuiet 2 prints no messages but the leading-bytes warning.
typedef struct DCL {
    unsigned StructVersID;
    int fQuiet;
    int ncflag;
    int ntflag;
    int nvflag;
    int noflag;
    int ndflag;
    int naflag;
    const char *lpszZipFN;        // file that holds the archive
    const char *lpszExtractDir;   // folder of an extraction
    int64_t InicioArquivo;        // offset of the archive's first byte in the file
} DCL;

// One member in memory: strlength bytes and a NUL at strptr (release with
// LiberarBufferUnzip).
typedef struct UzpBuffer {
    unsigned long strlength;
    char *strptr;
} UzpBuffer;

// One pass over the archive; include names select members by their stored
// name or its base name, exactly (0 names: all members). Exclude names are
// not supported (xfnc must be 0).
int Wiz_SingleEntryUnzip(int ifnc, char **ifnv, int xfnc, char **xfnv, DCL *opcoes,
                         USERFUNCTIONS *funcoes);

// The member named membro (stored name or base name) into a buffer that the
// call allocates, of at most limite bytes: 1 unpacked, 0 not (buffer
// empty; also for a member that grows past limite), 3 incomplete callbacks.
int Wiz_UnzipToMemory(const char *arquivo, int64_t inicio, const char *membro,
                      USERFUNCTIONS *funcoes, UzpBuffer *saida, size_t limite);
void LiberarBufferUnzip(UzpBuffer *buffer);

// The member named membro (stored name or base name) unpacked into area,
// which holds sala bytes; a null area counts the bytes without keeping
// them. 1: unpacked whole, *tamanho its size. 2: larger than the area,
// stopped as soon as it outgrew it; *tamanho the size it reached or the
// size the archive records, whichever is larger. 0: not unpacked (absent,
// or failed; *tamanho 0). 3: incomplete callbacks.
int Wiz_UnzipToArea(const char *arquivo, int64_t inicio, const char *membro,
                    USERFUNCTIONS *funcoes, char *area, uint64_t sala, uint64_t *tamanho);

// 1 when an include name selects the stored name: equal to it or to its
// base name (after the last '/' or '\', and a drive prefix), exactly,
// letter case included.
int NomeSelecionado(const char *armazenado, const char *pedido);

// Reduces a stored name to the name a member gets in an extraction folder:
// the text after its last '/' or '\'. 0, or -1 when that is empty, "." or
// "..", or holds a drive prefix: such a member is never written.
int NomeExtracaoSeguro(const char *nome, char *saida, int tamanho);

#endif
