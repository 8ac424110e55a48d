// The reading context: its slot, its creation and its release.
#include "media/read_context.h"

#include <stdarg.h>
#include <stdlib.h>
#include <string.h>

#include "common/text.h"
#include "log/log.h"
#include "platform/descriptor_files.h"
#include "platform/system_error.h"
#include "platform/thread_slot.h"
#include "signature/signature.h"

// Gives each thread its own reading context behind one slot index shared by the process.
// GarantirSlotContexto has to succeed before PublicarContextoNovo, which writes to the slot
// without checking the flag. The callbacks then reach the context through ContextoAtual, and
// LiberarContextoThread empties it at the end.
uint32_t SlotContexto = 0;
int SlotContextoAlocado = 0;

int GarantirSlotContexto(void) { return AlocarSlotThreadUnico(&SlotContexto, &SlotContextoAlocado, nullptr); }

ContextoThread *CriarContextoThread(void) {
    ContextoThread *c = (ContextoThread *)calloc(1, sizeof(ContextoThread));
    if (!c) return nullptr;
    // Zero is a valid descriptor, so calloc's zeros cannot mean "none" for these two fields.
    c->DescritorMidia = -1;
    c->ReservaExtracao = -1;
    c->DescartarAviso = 1;
    return c;
}

ContextoThread *PublicarContextoNovo(int *erro) {
    ContextoThread *c = CriarContextoThread();
    if (!c) {
        *erro = 12;
        return nullptr;
    }
    *erro = GravarSlotThread(SlotContexto, c);
    if (*erro != 0) {
        free(c);
        return nullptr;
    }
    return c;
}

ContextoThread *ContextoAtual(int *erro) {
    // Before allocation the index means nothing. Null with *erro at 0 says "no context", which
    // ContextoDoCallback does not log.
    if (!__atomic_load_n(&SlotContextoAlocado, __ATOMIC_ACQUIRE)) {
        if (erro) *erro = 0;
        return nullptr;
    }
    return (ContextoThread *)LerSlotThread(SlotContexto, erro);
}

void LiberarContextoThread(void) {
    int erro = 0;
    ContextoThread *c = ContextoAtual(&erro);
    if (erro != 0) {
        char texto[256];
        GravarLog(0, "E#C2248: Erro em TlsGetValue(): %d\n%s\n", erro,
                  TextoErroSistema(erro, texto, sizeof texto));
        return;
    }
    if (!c) return;
    AbandonarVerificacaoAssinatura();
    if (c->SaidaMembro) {
        FecharStream(c->SaidaMembro);
        c->SaidaMembro = nullptr;
    }
    if (c->DescritorMidia != -1) {
        FecharDescritor(c->DescritorMidia);
        c->DescritorMidia = -1;
    }
    // Members already renamed into place have a null nome, so this removes only the leftovers.
    DescartarExtracaoPreparada(c);
    for (int i = 0; i < c->QuantidadeNomesTestados && i < MaxNomesTestados; i++) {
        free(c->NomesTestados[i]);
        c->NomesTestados[i] = nullptr;
    }
    c->QuantidadeNomesTestados = 0;
    free(c->OpcoesUnzip);
    c->OpcoesUnzip = nullptr;
    free(c->FuncoesUnzip);
    c->FuncoesUnzip = nullptr;
    // An area not marked as owned is left alone, pointer included.
    if (c->ParametrosProprios == 1) {
        free(c->AreaParametrosLida);
        c->AreaParametrosLida = nullptr;
        c->ParametrosProprios = 0;
    }
    memset(c->SenhaMidia, 0, sizeof c->SenhaMidia);
    // CriarContextoThread leaves this flag at 0, so whoever wants the block freed here must set it
    // to 1. Otherwise the emptied context stays published.
    if (c->ContextoProprio == 1) {
        free(c);
        GravarSlotThread(SlotContexto, nullptr);
    }
}

int FalhaLeitura(const ArgumentosLeitura *a, const char *codigo, int nivel, const char *formato, ...) {
    va_list argumentos;
    va_start(argumentos, formato);
    ReportarMensagemCodificada(nivel, codigo, a->msg, a->tamMsg, formato, argumentos);
    va_end(argumentos);
    return 1;
}

