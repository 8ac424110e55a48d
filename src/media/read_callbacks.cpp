// Callbacks of the archive passes. They run inside a pass on the reading
// call's thread and find the call's context through the slot.
#include <stdlib.h>
#include <string.h>

#include "log/log.h"
#include "media/read_context.h"
#include "media/read_texts.h"
#include "platform/system_error.h"
#include "signature/signature.h"

static const char PrefixoTeste[] = "    testing: ";
static const char PrefixoAviso[] = "warning [";

static ContextoThread *ContextoDoCallback(const char *linhaErro);
static void RegistrarTeste(ContextoThread *c, const char *resto);

int ReceberSaidaUnzip(char *texto, unsigned long tamanho) {
    ContextoThread *c = ContextoDoCallback(LogC2258);
    if (!c) return 0;

    if (!c->SaidaMembro && !c->RotaAssinatura && !c->RotaResumo) {
        // Messages: the test pass announces each member.
        c->DescartarAviso = 1;
        char linha[1001];
        size_t n = tamanho < 1000 ? (size_t)tamanho : 1000;
        memcpy(linha, texto, n);
        linha[n] = '\0';
        if (strncmp(linha, PrefixoTeste, sizeof PrefixoTeste - 1) == 0)
            RegistrarTeste(c, linha + sizeof PrefixoTeste - 1);
        return (int)tamanho;
    }

    // Member data; the pass's leading-bytes warning is dropped once.
    if (c->DescartarAviso && tamanho >= TamAvisoInicial &&
        strncmp(texto, PrefixoAviso, sizeof PrefixoAviso - 1) == 0) {
        c->DescartarAviso = 0;
        return (int)tamanho;
    }
    if (c->RotaAssinatura) {
        thread_local char mensagem[300];
        return AtualizarVerificacaoAssinatura(0, (const unsigned char *)texto, (uint32_t)tamanho,
                                              mensagem, (int)sizeof mensagem);
    }
    if (c->RotaResumo) {
        AtualizarMD5(texto, (size_t)tamanho, &c->ResumoMembro);
        return (int)tamanho;
    }
    return (int)fwrite(texto, 1, (size_t)tamanho, c->SaidaMembro);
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
    ContextoThread *c = ContextoDoCallback(LogC2259);
    if (!c || !membro) return;

    // A member that could not be written safely into a folder is noted for
    // the extraction, which then refuses before writing anything.
    char base[TamNomeLeitura];
    if (!c->NomeRecusado[0] && NomeExtracaoSeguro(membro, base, sizeof base) != 0) {
        size_t n = strlen(membro);
        int pasta = n > 0 && (membro[n - 1] == '/' || membro[n - 1] == '\\');
        if (!pasta) {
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
            if (strcmp(NomeBaseTabela(d->Caminho), membro) != 0) continue;
            d->TamanhoNoZip = (int64_t)tamanho;
            if (d->TamanhoNoZip == d->Tamanho) d->TamanhoConfere = 1;
            break;
        }
    }
}

int ObterSenhaUnzip(char *resposta, int tamanho, const char *pergunta, const char *membro) {
    (void)pergunta;
    (void)membro;
    ContextoThread *c = ContextoDoCallback(LogC2257);
    if (!c || !resposta || tamanho < 1) return 0;
    size_t n = strnlen(c->SenhaMidia, TamSenhaMidia);
    if (n > (size_t)tamanho - 1) n = (size_t)tamanho - 1;
    memcpy(resposta, c->SenhaMidia, n);
    resposta[n] = '\0';
    return 0;
}

void ReceberResumoUnzip(const char *membro, const unsigned char resumo[16]) {
    ContextoThread *c = ContextoDoCallback(LogC2258);
    if (!c || c->QuantidadeResumos >= MaxNomesTestados) return;
    char *copia = strdup(membro);
    if (!copia) return;
    c->NomesResumidos[c->QuantidadeResumos] = copia;
    memcpy(c->Resumos[c->QuantidadeResumos], resumo, 16);
    c->QuantidadeResumos++;
}

static ContextoThread *ContextoDoCallback(const char *linhaErro) {
    int erro = 0;
    ContextoThread *c = ContextoAtual(&erro);
    if (!c && erro != 0) {
        char texto[256];
        GravarLog(0, linhaErro, erro, TextoErroSistema(erro, texto, sizeof texto));
    }
    return c;
}

// Records one tested member's text and, when it holds the requested name,
// the member's full stored name (the last such line wins).
static void RegistrarTeste(ContextoThread *c, const char *resto) {
    if (c->QuantidadeNomesTestados < MaxNomesTestados) {
        char *copia = strdup(resto);
        if (!copia) return;
        c->NomesTestados[c->QuantidadeNomesTestados++] = copia;
    }
    if (c->NomeSolicitado[0]) {
        const char *achado = strstr(resto, c->NomeSolicitado);
        if (achado) {
            size_t antes = (size_t)(achado - resto);
            size_t nome = strlen(c->NomeSolicitado);
            if (antes + nome < sizeof c->NomeCompletoSolicitado) {
                memcpy(c->NomeCompletoSolicitado, resto, antes);
                memcpy(c->NomeCompletoSolicitado + antes, c->NomeSolicitado, nome + 1);
            }
        }
    }
}
