// The work area of one reading call, published to the archive callbacks
// through one process-wide thread-local slot, and the stages of the call.
#ifndef VORMELIO_MEDIA_READ_CONTEXT_H
#define VORMELIO_MEDIA_READ_CONTEXT_H

#include <Vormelio.h>
#include <stdint.h>
#include <stdio.h>

#include "common/md5.h"
#include "zip/zip_read.h"

enum {
    TamNomeLeitura = 1000,        // requested member names
    MaxNomesTestados = 2000,      // member names recorded by the test pass
    TamSenhaMidia = 20,
    TamAvisoInicial = 83,         // the shortest leading-bytes warning
};

struct ContextoThread;

// The temporary of one tested member: its path, and its stream while the
// member is unpacked (the pass may unpack several members at once).
struct TemporarioExtracao {
    ContextoThread *contexto;
    char *nome;
    FILE *saida;
};

struct ContextoThread {
    USERFUNCTIONS *FuncoesUnzip;
    DCL *OpcoesUnzip;
    int32_t DescritorMidia;
    FILE *SaidaMembro;
    char RotaAssinatura;
    char RotaResumo;
    ContextoMD5 ResumoMembro;
    int32_t ContextoProprio;
    int32_t ParametrosProprios;
    char NomeSolicitado[TamNomeLeitura];
    char NomeCompletoSolicitado[TamNomeLeitura];
    char *NomesTestados[MaxNomesTestados];
    int32_t QuantidadeNomesTestados;
    char SenhaMidia[TamSenhaMidia + 1];
    ArquivosEntrada Entradas[VORMELIO_MAX_ARQUIVOS];
    ArquivosEntrada *TabelaChamador;
    char *AreaParametrosLida;
    int32_t DescartarAviso;

    // Kept between the stages of one call.
    int64_t TamanhoMidia;         // size of the media file when it was opened
    int64_t InicioArquivo;        // bytes read so far; then the archive part's offset
    int32_t TamanhoParametrosLido;  // L1, -1 when the header's is no number
    int32_t TamanhoComprovanteLido; // L2, likewise
    int32_t QuantidadeEntradas;   // records of Entradas in use
    char NomeRecusado[TamNomeLeitura];  // a listed member that must not be extracted
    // The MD5 the test pass took of each tested member (in the order of
    // NomesTestados) when the lists ask for digests, so that a member
    // verified by MD5 needs no pass of its own.
    char ResumoTomado[MaxNomesTestados];
    unsigned char Resumos[MaxNomesTestados][16];
    // An extraction prepared by the test pass: each member it unpacks is
    // written into a temporary in the extraction folder (in the order of
    // NomesTestados), which the extraction renames into place once every
    // check passed; the release removes those still there.
    int32_t ExtracaoPreparada;    // 1 while every member has its temporary
    TemporarioExtracao TemporariosExtracao[MaxNomesTestados];
    int ReservaExtracao;          // hold on the extraction folder, or -1
    int32_t ExtracaoSemEspaco;    // a temporary did not fit in the folder's file system
};

// The slot: allocated once per process, never released.
extern uint32_t SlotContexto;
extern int SlotContextoAlocado;

// 0, or the system's error code (slot allocation).
int GarantirSlotContexto(void);
// A zero-filled context with a closed descriptor and the first warning to
// be dropped; NULL when there is no memory.
ContextoThread *CriarContextoThread(void);
// A fresh context published in the slot; NULL with the system's code in
// *erro (12 when there is no memory), nothing then left published.
ContextoThread *PublicarContextoNovo(int *erro);
// The calling thread's context; *erro gets the system's code when the slot
// cannot be read.
ContextoThread *ContextoAtual(int *erro);
// Releases what the calling thread's context holds (and the context itself
// when the reader made it).
void LiberarContextoThread(void);

// The arguments of one reading call, as the caller gave them.
struct ArgumentosLeitura {
    char *NomeArquivo;
    char *DiretorioExtracao;
    char *TipoClasse;
    char *TipoDocumento;
    char *ChaveSeguranca;
    char *Senha;
    int TamanhoEnvelope;
    char **Parametros;
    int *TamanhoParametros;
    char *NomeArquivoNaMidia;
    char *AreaArquivo;
    VormelioLong *TamanhoAreaArquivo;
    VormelioLong *AreaComprovante;
    VormelioLong *TamanhoComprovante;
    char *NomeArquivoDestino;
    char *InfoAdicionais;
    char *Versao;
    char *msg;
    int tamMsg;
};

// Reports a reading failure: the message into msg and "code: message" to
// the log at the level given; returns 1.
int FalhaLeitura(const ArgumentosLeitura *a, const char *codigo, int nivel, const char *formato, ...)
    __attribute__((format(printf, 4, 5)));

// The stages. Each returns 0 to go on, or the call's result (1 failure, 2
// parameter area too small) with its message already given; a stage that
// ends the call successfully returns -1.
int LerCabecalhoMidia(ContextoThread *c, const ArgumentosLeitura *a, unsigned char *cabecalho);
int LerPartesMidia(ContextoThread *c, const ArgumentosLeitura *a, const unsigned char *cabecalho);
int TestarArquivoMidia(ContextoThread *c, const ArgumentosLeitura *a);
int ConferirListasMidia(ContextoThread *c, const ArgumentosLeitura *a);
int ListarArquivoMidia(ContextoThread *c, const ArgumentosLeitura *a);
int VerificarMembrosMidia(ContextoThread *c, const ArgumentosLeitura *a);
int EntregarMembrosMidia(ContextoThread *c, const ArgumentosLeitura *a);

// The index in NomesTestados of the one tested member the name selects, or
// -1 (none, or more than one: a stream pass would join them).
int MembroTestadoUnico(const ContextoThread *c, const char *nome);

// The prepared extraction (read_extraction.cpp). Whether the test pass
// writes the members into the folder: only when an extraction follows it.
int DevePrepararExtracao(const ArgumentosLeitura *a);
// Before and after each tested member: the temporary of the indice-th
// tested member opened (null when it gets none), then closed; any failure
// gives the preparation up, the test itself goes on. A member whose
// unpacking starts over gets a new temporary in place of the old one.
TemporarioExtracao *AbrirTemporarioExtracao(ContextoThread *c, const char *membro, int indice);
void FecharTemporarioExtracao(TemporarioExtracao *t);
// The member's bytes into its temporary.
void GravarTemporarioExtracao(TemporarioExtracao *t, const char *bytes, size_t n);
// The prepared members renamed into the folder: 0, or the pass code of a
// failure (the other members still take their places).
int MoverExtracaoPreparada(ContextoThread *c);
// Removes every temporary still there; the preparation is given up.
void DescartarExtracaoPreparada(ContextoThread *c);
// Hands the prepared copy of the member named nome to destino block by
// block: 0; -1 when there is none (nothing handed), -2 when it could not
// be read whole (destino had part of it).
int LerMembroPreparado(const ContextoThread *c, const char *nome, DestinoMembro destino,
                       void *contexto);

// The archive callbacks.
int ReceberSaidaUnzip(char *texto, unsigned long tamanho);
int ConfirmarSubstituicaoUnzip(char *nome, unsigned tamanho);
void ConferirListagemUnzip(uint64_t tamanho, uint64_t tamanhoComprimido, unsigned taxa,
                           unsigned mes, unsigned dia, unsigned ano, unsigned hora,
                           unsigned minuto, char marca, const char *membro, const char *metodo,
                           uint32_t crc, char cripto);
int ObterSenhaUnzip(char *resposta, int tamanho, const char *pergunta, const char *membro);
// Member bytes for the verification in progress, with a message area of
// the callbacks' own (a failure shows at the verification's end).
int AtualizarAssinaturaMembro(const char *bytes, size_t n);
int IniciarTesteUnzip(const char *membro, int ordem, DestinoMembro *destino, void **contexto);
int TerminarTesteUnzip(const char *membro, int codigo, const unsigned char *resumo, void *contexto);

#endif
