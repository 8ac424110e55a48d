/*
 * Vormelio.h - the interface of libVormelio as the host program sees it.
 *
 * The library packs document files, with their detached PKCS#7 signatures,
 * into one media file, updates, tests and reads such media, and offers the
 * host helper families: scrambled record files, line-by-line reading, file
 * copy/move/size, host information, certificate identity data, a CRC and a
 * leveled diagnostic log.
 *
 * All text is 8-bit Windows-1252. Unless a function says otherwise, msg and
 * tamMsg are the caller's message buffer and its size in bytes: a failure
 * writes one Portuguese message there, cut to fit with its terminator.
 *
 * Threads: any export may be called from any number of threads at once, and
 * each call gives what it would give alone.
 *  - The media functions (generation, update, test and every reading call)
 *    run one at a time: a call waits while another thread's media call runs.
 *  - The line reader (AbrirArquivoBinario ...) and the encrypted record files
 *    keep their open files per thread: each thread may work on files of its
 *    own at the same moment; open, use and close a file on one thread (one
 *    left open is closed when its thread ends).
 *  - All other functions run side by side; log lines are written whole. The
 *    log level is one value for the whole process.
 */
#ifndef VORMELIO_H
#define VORMELIO_H

#include <stddef.h>
#include <stdint.h>

#if defined(VORMELIO_BUILDING)
#define VORMELIO_API __attribute__((visibility("default")))
#else
#define VORMELIO_API
#endif

/* The media functions return a 32-bit signed result. */
typedef int32_t VormelioLong;

/* One input file and its signature file: tables of exactly 100 records. */
#define VORMELIO_MAX_ARQUIVOS 100

typedef struct DadosArquivo {
    char Caminho[301];          /* path (in a reader's table: the member's name) */
    char ExtensaoDestino[31];   /* list parameter 2 */
    char MD5Esperado[33];       /* list parameter 5: 32 lower-case hex digits or empty */
    int32_t Numero;             /* list parameter 3 */
    int64_t Tamanho;            /* size of the file when the list was read */
    int64_t TamanhoNoZip;       /* uncompressed size of the member of the same name */
    int64_t DataModificacao;    /* seconds since 1970-01-01 00:00 UTC */
    int32_t TamanhoConfere;     /* 1 when TamanhoNoZip equals Tamanho */
} DadosArquivo;

typedef struct ArquivosEntrada {
    DadosArquivo Arquivo;       /* the input file */
    DadosArquivo Assinatura;    /* its detached signature file */
    char IdCertificado[101];    /* list parameter 4; empty when not signed */
} ArquivosEntrada;

#ifdef __cplusplus
static_assert(sizeof(DadosArquivo) == 408, "DadosArquivo layout");
static_assert(offsetof(DadosArquivo, ExtensaoDestino) == 301, "DadosArquivo layout");
static_assert(offsetof(DadosArquivo, MD5Esperado) == 332, "DadosArquivo layout");
static_assert(offsetof(DadosArquivo, Numero) == 368, "DadosArquivo layout");
static_assert(offsetof(DadosArquivo, Tamanho) == 376, "DadosArquivo layout");
static_assert(offsetof(DadosArquivo, TamanhoNoZip) == 384, "DadosArquivo layout");
static_assert(offsetof(DadosArquivo, DataModificacao) == 392, "DadosArquivo layout");
static_assert(offsetof(DadosArquivo, TamanhoConfere) == 400, "DadosArquivo layout");
static_assert(offsetof(ArquivosEntrada, Assinatura) == 408, "ArquivosEntrada layout");
static_assert(offsetof(ArquivosEntrada, IdCertificado) == 816, "ArquivosEntrada layout");
static_assert(sizeof(ArquivosEntrada) == 920, "ArquivosEntrada is 920 bytes");
#endif

/* A certificate as the host obtains it from its certificate store or from
 * encoded bytes (see VormelioCert.h); read, never released, by the library. */
typedef struct ContextoCertificado ContextoCertificado;
typedef const ContextoCertificado *PCCERT_CONTEXT;

#ifdef __cplusplus
/* ---- Media (C++ linkage) -------------------------------------------- */

/* Generates a media from an input list; 0 written, 1 failure. */
VORMELIO_API VormelioLong VormelioEx(char *ListaArquivos, char *ArquivoSaida,
    char *ArquivoComprovante, char *TipoClasse, char *TipoDocumento,
    char *DescricaoDocumento, char *ChaveSeguranca, char *OpcoesFuncionamento,
    char *VersaoMaior, char *VersaoMenor, char *VersaoRevisao, char *UFDestino,
    char *InfoAdicionais, char *Senha, char *msg, int tamMsg);

/* Generates a plain archive of one file ("CL_ESPECIAL", no password). */
VORMELIO_API VormelioLong Vormelio(char *ArquivoOrigem, char *ExtensaoDestino,
    char *ArquivoSaida, char *ArquivoComprovante, char *TipoDocumento,
    char *DescricaoDocumento, char *ChaveSeguranca, char *OpcoesFuncionamento,
    char *VersaoMaior, char *VersaoMenor, char *VersaoRevisao, char *UFDestino,
    char *InfoAdicionais, char *msg, int tamMsg);

/* Adds files to an existing media; 0 updated, 1 failure. */
VORMELIO_API VormelioLong AtualizarMidiaZuvEx(char *ListaArquivos, char *NomeArquivo,
    char *ArquivoComprovante, char *TipoClasse, char *TipoDocumento,
    char *DescricaoDocumento, char *ChaveSeguranca, char *OpcoesFuncionamento,
    char *VersaoMaior, char *VersaoMenor, char *VersaoRevisao, char *UFDestino,
    char *InfoAdicionais, char *Senha, char *msg, int tamMsg);

/* Adds one file to a "CL_ESPECIAL" media without password. */
VORMELIO_API VormelioLong AtualizarMidiaZUV(char *ArquivoOrigem, char *ExtensaoDestino,
    char *NomeArquivo, char *ArquivoComprovante, char *TipoDocumento,
    char *DescricaoDocumento, char *ChaveSeguranca, char *OpcoesFuncionamento,
    char *VersaoMaior, char *VersaoMenor, char *VersaoRevisao, char *UFDestino,
    char *InfoAdicionais, char *msg, int tamMsg);

/* Reads a media: checks, parameter area, receipt, additional information,
 * version, one member into memory or a file, or all members into a folder.
 * 0 success, 1 failure, 2 parameter area too small (needed size written). */
VORMELIO_API VormelioLong DescompactaMidiaZuvEx(char *NomeArquivo, char *DiretorioExtracao,
    char *TipoClasse, char *TipoDocumento, char *ChaveSeguranca, char *Senha,
    int TamanhoEnvelope, char **Parametros, int *TamanhoParametros,
    char *NomeArquivoNaMidia, char *AreaArquivo, VormelioLong *TamanhoAreaArquivo,
    VormelioLong *AreaComprovante, VormelioLong *TamanhoComprovante,
    char *NomeArquivoDestino, char *InfoAdicionais, char *Versao, int nivelLog,
    char *msg, int tamMsg);

/* Checks a media and the sizes of the files of a 100-record table. */
VORMELIO_API VormelioLong TestaMidiaZuv(char *NomeArquivo, char *TipoClasse,
    char *TipoDocumento, ArquivosEntrada *Tabela, int Nivel, char *msg, int tamMsg);

/* Writes one member of a media into a file. */
VORMELIO_API VormelioLong InfoMidiaZUV_ObterArquivo(char *NomeArquivo, char *TipoClasse,
    char *TipoDocumento, char *ChaveSeguranca, char *Senha, char *NomeArquivoNaMidia,
    char *NomeArquivoDestino, char *msg, int tamMsg);

/* Returns the additional information (513 bytes) and the version text (9). */
VORMELIO_API VormelioLong InfoMidiaZUV_ObterInfoAdicionais(char *NomeArquivo,
    char *TipoClasse, char *TipoDocumento, char *InfoAdicionais, char *Versao,
    char *msg, int tamMsg);
VORMELIO_API VormelioLong ObterInfoAdicionaisMidiaZUV(char *NomeArquivo,
    char *TipoClasse, char *TipoDocumento, char *InfoAdicionais, char *Versao,
    char *msg, int tamMsg);

/* The library's own version as "a.b.c" (9 bytes). */
VORMELIO_API VormelioLong VersaoVormelio(char *saida, char *msg, int tamMsg);

extern "C" {
#endif

/* ---- File and host helpers ------------------------------------------ */
VORMELIO_API int AbrirArquivoBinario(char *nome, char *msg, int tamMsg);
VORMELIO_API int LerRegistroArquivo(char *linha, int tam, char *msg, int tamMsg, int *lidos);
VORMELIO_API int FecharArquivoBinario(void);
VORMELIO_API int CopiarArquivo(char *origem, char *destino, int falharSeExistir,
    char *msg, int tamMsg);
VORMELIO_API int MoverArquivo(char *origem, char *destino, char *msg, int tamMsg);
VORMELIO_API int ObterTamanhoArquivo(char *nome, int *mais, int *menos, char *msg, int tamMsg);
VORMELIO_API int AcharCaminhoPrograma(char *caminho, int tam, char *msg, int tamMsg,
    int *tamCaminho);
VORMELIO_API int InformacoesAdicionais(char *usuario, int tamUsuario, char *computador,
    int tamComputador, char *sistema, int tamSistema, char *serie, int tamSerie,
    char *msg, int tamMsg);
VORMELIO_API int CrcCabecalho(char *texto, unsigned char *buffer, int tamanho, char *saida);

/* ---- Certificate identity data -------------------------------------- */
VORMELIO_API int ObterInfoICP_brasil(PCCERT_CONTEXT certificado, char *InfoCertificado,
    int *tamanho, char *msg, int tamMsg);

/* ---- Encrypted record files ----------------------------------------- */
VORMELIO_API int AbrirArquivoCripto(char *nome, char *msg, int tamMsg);
VORMELIO_API int CriarArquivoEncripto(char *nome, char *msg, int tamMsg);
VORMELIO_API int LerArquivoCripto(char *linha, int tam, char *msg, int tamMsg, int *lidos);
VORMELIO_API int LerArquivoCriptoEx(char *linha, int tam, char *msg, int tamMsg, int *lidos,
    char *digesto, void *reservado);
VORMELIO_API int LerArquivoAgenda(char *linha, int tam, char *msg, int tamMsg, int *lidos);
VORMELIO_API int GravarArquivoEncripto(char *linha, char *msg, int tamMsg);
VORMELIO_API int GravarArquivoEncriptoEx(char *linha, unsigned char *valor, char *complemento,
    char *msg, int tamMsg);
VORMELIO_API int GravarArquivoAgenda(char *linha, char *msg, int tamMsg);
VORMELIO_API int FecharArquivoCripto(void);
VORMELIO_API int FecharArquivoEncripto(void);

/* ---- Diagnostic log ------------------------------------------------- */
VORMELIO_API int LigarLog(char *nome, int16_t nivel);
VORMELIO_API int EventoLog(int nivel, char *texto);

#ifdef __cplusplus
}
#endif

#endif /* VORMELIO_H */
