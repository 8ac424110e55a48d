// Media generation: what one call of VormelioEx holds while it runs, its
// stages, and the archive callbacks and process-wide values that generation
// and update share.
#ifndef VORMELIO_MEDIA_GENERATION_H
#define VORMELIO_MEDIA_GENERATION_H

#include <stdint.h>

#include "Vormelio.h"
#include "media/arguments.h"
#include "media/format.h"
#include "media/version.h"

enum { TamNomeGeracao = 1000, TamCaminhoComprovante = 300 };

struct ContextoGeracao {
    const ArgumentosMidia *a;
    unsigned char Cabecalho[TamCabecalhoMidia];
    ArquivosEntrada Entradas[VORMELIO_MAX_ARQUIVOS];
    int32_t QuantidadeEntradas;
    int32_t QuantidadeNomes;                     // names the archive will hold
    char PastaSaida[TamNomeGeracao];
    char RaizTemporario[TamNomeGeracao];         // folder and "\G_Zuv_"
    char ArquivoTemporario[TamNomeGeracao];
    int TemporarioCriado;                        // 1 once the temporary archive is ours
    int ReservaPasta;                            // hold on the output folder, or -1
    char PastaAssinaturas[TamNomeGeracao];       // the signature files' folder, once made
    int SaidaCriada;                             // 1 once the output file is ours
    char CaminhoComprovante[TamCaminhoComprovante + 1];
    unsigned char *Parametros;                   // the scrambled parameter area
    int32_t TamanhoParametros;                   // L1
    int64_t TamanhoArquivoZip;
    int32_t TamanhoComprovante;                  // L2
};

// The stages, in call order. Each returns 0 to go on, or 1 with its message
// in msg; the entry point's clean-up removes what the call made.
int ConferirArgumentosGeracao(ContextoGeracao *g);
int LerListaGeracao(ContextoGeracao *g);
int ConferirCamposGeracao(ContextoGeracao *g);
int MontarCabecalhoGeracao(ContextoGeracao *g);
int CompactarArquivosGeracao(ContextoGeracao *g);
int GravarMidiaGeracao(ContextoGeracao *g);
int TestarMidiaGeracao(ContextoGeracao *g);
// The plain archive of a call without password, as the output.
int GravarArquivoSimplesGeracao(ContextoGeracao *g);

// ---- Shared with the update ---------------------------------------------

// The password the archive callbacks hand out, and the library's version
// parts; one generation or update at a time sets them.
extern char SenhaEmVigor[TamSenhaCabecalho + 1];
extern char VersaoDll1[TamParteVersao];
extern char VersaoDll2[TamParteVersao];
extern char VersaoDll3[TamParteVersao];

// Sets the password in force: the first 20 characters of senha when it is
// present, else empty.
void DefinirSenhaEmVigor(const char *senha);

// The callbacks given to the archive builder.
int IgnorarMensagemZip(char *texto, unsigned long tamanho);
int ObterSenhaZip(char *senha, int tamanho, const char *pergunta, const char *arquivo);
int GerarComentarioZip(char *comentario);
// Allocates and installs the callback record: 0, or -1 without memory.
int InstalarFuncoesZip(void);
// Releases the installed callback record, when there is one.
void LiberarFuncoesZip(void);

// Deletes every signature file named in the table and clears its path. A
// removal that fails for another reason than a missing file writes "Não
// conseguiu remover o arquivo\n%s!\n%s" into msg and gives -1; else 0.
int RemoverAssinaturas(ArquivosEntrada *tabela, char *msg, int tamMsg);

// The needed room and the folder asked: 0 when there is room or the query
// failed (its message then in msg), 1 with the shortage message.
int ConferirEspacoLivre(const char *arquivo, int64_t necessario, char *msg, int tamMsg);

#endif
