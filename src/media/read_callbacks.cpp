// Callbacks of the archive passes. They run inside a pass on the reading
// call's thread and find the call's context through the slot.
#include <stdlib.h>
#include <string.h>

#include "common/text.h"
#include "log/log.h"
#include "media/read_context.h"
#include "media/read_texts.h"
#include "platform/descriptor_files.h"
#include "platform/paths.h"
#include "platform/system_error.h"
#include "signature/signature.h"

static const char PrefixoAviso[] = "warning [";

static ContextoThread *ContextoDoCallback(int codigoErro);
static int ReceberTestado(void *contexto, char *bytes, size_t n);

int ReceberSaidaUnzip(char *texto, unsigned long tamanho) {
    ContextoThread *c = ContextoDoCallback(2258);
    if (!c) return 0;

    if (!c->SaidaMembro && !c->RotaAssinatura && !c->RotaResumo) {
        // Messages. The test pass's lines announce each member, but padded
        // to a width that hides a name's own trailing blanks: the members
        // are recorded by their stored names as they come (TerminarTesteUnzip).
        c->DescartarAviso = 1;
        return (int)tamanho;
    }

    // Member data; the pass's leading-bytes warning is dropped once.
    if (c->DescartarAviso && tamanho >= TamAvisoInicial &&
        strncmp(texto, PrefixoAviso, sizeof PrefixoAviso - 1) == 0) {
        c->DescartarAviso = 0;
        return (int)tamanho;
    }
    if (c->RotaAssinatura) return AtualizarAssinaturaMembro(texto, (size_t)tamanho);
    if (c->RotaResumo) {
        AtualizarMD5(texto, (size_t)tamanho, &c->ResumoMembro);
        return (int)tamanho;
    }
    return (int)GravarStream(c->SaidaMembro, texto, (size_t)tamanho);
}

int ConfirmarSubstituicaoUnzip(char *nome, unsigned tamanho) {
    (void)nome;
    (void)tamanho;
    return 1;
}

void ConferirListagemUnzip(uint64_t tamanho, uint64_t tamanhoComprimido, unsigned taxa,
                           unsigned mes, unsigned dia, unsigned ano, unsigned hora,
                           unsigned minuto, char marca, const char *membro, const char *metodo,
                           uint32_t crc, char cripto) {
    (void)tamanhoComprimido, (void)taxa, (void)mes, (void)dia, (void)ano, (void)hora;
    (void)minuto, (void)marca, (void)metodo, (void)crc, (void)cripto;
    ContextoThread *c = ContextoDoCallback(2259);
    if (!c || !membro) return;

    // A member that could not be written safely into a folder is noted for
    // the extraction, which then refuses before writing anything.
    char base[TamNomeLeitura];
    if (!c->NomeRecusado[0] && NomeExtracaoSeguro(membro, base, sizeof base) != 0) {
        if (!TerminaEmSeparador(membro, "/\\")) {
            strncpy(c->NomeRecusado, membro, sizeof c->NomeRecusado - 1);
            c->NomeRecusado[sizeof c->NomeRecusado - 1] = '\0';
        }
    }

    if (!c->TabelaChamador) return;
    for (int i = 0; i < VORMELIO_MAX_ARQUIVOS; i++) {
        ArquivosEntrada *r = &c->TabelaChamador[i];
        if (r->Arquivo.Caminho[0] == '\0') continue;
        DadosArquivo *partes[2] = {&r->Arquivo, r->IdCertificado[0] ? &r->Assinatura : nullptr};
        for (int p = 0; p < 2; p++) {
            DadosArquivo *d = partes[p];
            if (!d || d->Caminho[0] == '\0') break;
            if (strcmp(NomeBaseCaminho(d->Caminho), membro) != 0) continue;
            d->TamanhoNoZip = (int64_t)tamanho;
            if (d->TamanhoNoZip == d->Tamanho) d->TamanhoConfere = 1;
            break;
        }
    }
}

int ObterSenhaUnzip(char *resposta, int tamanho, const char *pergunta, const char *membro) {
    (void)pergunta;
    (void)membro;
    ContextoThread *c = ContextoDoCallback(2257);
    if (!c || !resposta || tamanho < 1) return 0;
    size_t n = strnlen(c->SenhaMidia, TamSenhaMidia);
    if (n > (size_t)tamanho - 1) n = (size_t)tamanho - 1;
    memcpy(resposta, c->SenhaMidia, n);
    resposta[n] = '\0';
    return 0;
}

// Before a member is tested when an extraction follows: as it is unpacked,
// it is written into the temporary of its place among the tested members.
// The pass may start members ahead of the one it announces.
int IniciarTesteUnzip(const char *membro, int ordem, DestinoMembro *destino, void **contexto) {
    ContextoThread *c = ContextoDoCallback(2258);
    if (!c || !c->ExtracaoPreparada) return PK_OK;
    TemporarioExtracao *t = AbrirTemporarioExtracao(c, membro, ordem);
    if (t) {
        *destino = ReceberTestado;
        *contexto = t;
    }
    return PK_OK;
}

// After a member was tested: its temporary closed, its stored name
// recorded (the first 2000 members), with the MD5 the pass took when it came
// out sound; the requested member is the last one whose stored name, or
// base name, is the requested name.
int TerminarTesteUnzip(const char *membro, int codigo, const unsigned char *resumo, void *contexto) {
    ContextoThread *c = ContextoDoCallback(2258);
    if (!c) return codigo;
    int n = c->QuantidadeNomesTestados;
    TemporarioExtracao *t = (TemporarioExtracao *)contexto;
    if (t) {
        FecharTemporarioExtracao(t);
        // Each temporary belongs to the member recorded at its place.
        if (c->ExtracaoPreparada && (n >= MaxNomesTestados || t != &c->TemporariosExtracao[n]))
            DescartarExtracaoPreparada(c);
    }
    if (n < MaxNomesTestados) {
        char *copia = strdup(membro);
        if (!copia) {
            // The member goes unrecorded: its prepared file goes with the rest.
            if (c->ExtracaoPreparada) DescartarExtracaoPreparada(c);
            return codigo > PK_WARN ? codigo : PK_MEM3;
        }
        c->NomesTestados[n] = copia;
        c->ResumoTomado[n] = resumo && codigo == PK_OK;
        if (c->ResumoTomado[n]) memcpy(c->Resumos[n], resumo, sizeof c->Resumos[n]);
        c->QuantidadeNomesTestados = n + 1;
    }
    if (c->NomeSolicitado[0] && NomeSelecionado(membro, c->NomeSolicitado) &&
        strlen(membro) < sizeof c->NomeCompletoSolicitado)
        strcpy(c->NomeCompletoSolicitado, membro);
    return codigo;
}

static int ReceberTestado(void *contexto, char *bytes, size_t n) {
    GravarTemporarioExtracao((TemporarioExtracao *)contexto, bytes, n);
    return PK_OK;
}

// The call's context; a failed slot read is logged under the callback's
// code (2257, 2258 or 2259).
static ContextoThread *ContextoDoCallback(int codigoErro) {
    int erro = 0;
    ContextoThread *c = ContextoAtual(&erro);
    if (!c && erro != 0) {
        char texto[256];
        GravarLog(0, codigoErro == 2257 ? LogC2257 : codigoErro == 2259 ? LogC2259 : LogC2258, erro,
                  TextoErroSistema(erro, texto, sizeof texto));
    }
    return c;
}

int AtualizarAssinaturaMembro(const char *bytes, size_t n) {
    thread_local char mensagem[300];
    return AtualizarVerificacaoAssinatura(0, (const unsigned char *)bytes, (uint32_t)n, mensagem,
                                          (int)sizeof mensagem);
}
