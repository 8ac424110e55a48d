// The callbacks the media code gives the archive builder, the password in
// force and the library's version parts they read, and the removal of the
// signature files.
#include <errno.h>
#include <stdlib.h>
#include <string.h>

#include "common/errno_texts.h"
#include "common/text.h"
#include "media/generation.h"
#include "media/generation_texts.h"
#include "platform/clock.h"
#include "platform/descriptor_files.h"
#include "zip/zip_build.h"

// Supplies the archive builder with its callbacks through the global lpZipUserFunctions.
// InstalarFuncoesZip fills that table; ObterSenhaZip then answers from SenhaEmVigor and
// GerarComentarioZip from the version parts, so these must be set before the builder asks.
// RemoverAssinaturas stands apart and deletes the signature files listed in an input table.
char SenhaEmVigor[TamSenhaCabecalho + 1] = "";
char VersaoDll1[TamParteVersao] = "";
char VersaoDll2[TamParteVersao] = "";
char VersaoDll3[TamParteVersao] = "";

// Clears the old password first, so an absent one leaves none in force; a longer one is cut to
// TamSenhaCabecalho.
void DefinirSenhaEmVigor(const char *senha) {
    SenhaEmVigor[0] = '\0';
    if (!TextoPresente(senha)) return;
    size_t n = strnlen(senha, TamSenhaCabecalho);
    memcpy(SenhaEmVigor, senha, n);
    SenhaEmVigor[n] = '\0';
}

// Prints nothing but reports the whole length as handled.
int IgnorarMensagemZip(char *texto, unsigned long tamanho) {
    (void)texto;
    return (int)tamanho;
}

// Cuts the password to the room given, terminator included, and returns 0 even when it has nowhere
// to copy it.
int ObterSenhaZip(char *senha, int tamanho, const char *pergunta, const char *arquivo) {
    (void)pergunta;
    (void)arquivo;
    if (!senha || tamanho < 1) return 0;
    size_t n = strnlen(SenhaEmVigor, TamSenhaCabecalho);
    if (n > (size_t)tamanho - 1) n = (size_t)tamanho - 1;
    memcpy(senha, SenhaEmVigor, n);
    senha[n] = '\0';
    return 0;
}

// The callback receives no size, so comentario must have room for TamComentarioZip bytes.
int GerarComentarioZip(char *comentario) {
    HoraLocal agora;
    ObterHoraLocal(&agora);
    FormatarMensagem(comentario, TamComentarioZip, FormatoComentarioZip, NomeModuloVormelio,
                     VersaoDll1, VersaoDll2, VersaoDll3, agora.dia, agora.mes, agora.ano,
                     agora.hora, agora.minuto, agora.segundo);
    return 1;
}

// Frees any earlier table first, so repeated installs do not leak; if the allocation fails, no
// table is left installed.
int InstalarFuncoesZip(void) {
    LiberarFuncoesZip();
    ZIPUSERFUNCTIONS *f = (ZIPUSERFUNCTIONS *)calloc(1, sizeof(ZIPUSERFUNCTIONS));
    if (!f) return -1;
    f->print = IgnorarMensagemZip;
    f->comment = GerarComentarioZip;
    f->password = ObterSenhaZip;
    lpZipUserFunctions = f;
    return 0;
}

void LiberarFuncoesZip(void) {
    if (!lpZipUserFunctions) return;
    free(lpZipUserFunctions);
    lpZipUserFunctions = nullptr;
}

// Goes on after a failure, so msg ends up describing the last one. A file that is already gone
// counts as removed.
int RemoverAssinaturas(ArquivosEntrada *tabela, char *msg, int tamMsg) {
    if (!tabela) return 0;
    int resultado = 0;
    for (int i = 0; i < VORMELIO_MAX_ARQUIVOS; i++) {
        if (tabela[i].Assinatura.Caminho[0] == '\0') continue;
        if (RemoverArquivo(tabela[i].Assinatura.Caminho) != 0 && errno != ENOENT) {
            FormatarMensagem(msg, tamMsg, MsgGerErroRemover, tabela[i].Assinatura.Caminho,
                             MensagensErrno(errno));
            resultado = -1;
        }
        // Cleared even after a failure, so a second call does not try this path again.
        tabela[i].Assinatura.Caminho[0] = '\0';
    }
    return resultado;
}
