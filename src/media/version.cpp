// The library's own version: VersaoVormelio and the reading of the product
// version from the version information of the library's file.
#include "media/version.h"

#include <stdarg.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <errno.h>

#include "Vormelio.h"
#include "common/text.h"
#include "platform/system_error.h"
#include "platform/version_resource.h"

// Opens a loaded module, reads the version block of its file and cuts the product version down to
// three short parts. VersaoVormelio calls ObterVersaoDll, which runs ObterVersaoModulo on the
// library's own name; PartesVersaoProduto splits the text found there, and the parts travel back
// up to be joined with dots. Failures met on the way are put into msg with the system's text.
// ObterVersaoModulo holds the module handle and the allocated block until the parts are copied,
// and each exit after the opening releases what it holds.
const void *InfoVersaoPropria(void);

namespace {

enum { TamNomeCompleto = 1000, TamTextoSistema = 512 };

}  // namespace

VormelioLong VersaoVormelio(char *saida, char *msg, int tamMsg) {
    char p1[TamParteVersao], p2[TamParteVersao], p3[TamParteVersao];
    if (ObterVersaoDll(p1, p2, p3, msg, tamMsg) != 0) return 1;
    // Each part holds at most 2 characters: at most 8 and the NUL.
    char texto[3 * TamParteVersao + 3];
    snprintf(texto, sizeof texto, "%s.%s.%s", p1, p2, p3);
    // saida comes without a size, so the caller must give it at least 9 bytes; when it is null,
    // the call only tests that the version can be read.
    if (saida) {
        size_t n = strnlen(texto, 8);
        memcpy(saida, texto, n);
        saida[n] = '\0';
    }
    return 0;
}

int ObterVersaoDll(char *parte1, char *parte2, char *parte3, char *msg, int tamMsg) {
    // The information travels in every program that links this code.
    if (!InfoVersaoPropria()) return -1;
    return ObterVersaoModulo(NomeModuloVormelio, parte1, parte2, parte3, msg, tamMsg);
}

int ObterVersaoModulo(const char *nome, char *parte1, char *parte2, char *parte3, char *msg,
                      int tamMsg) {
    // Emptied before anything can fail, so every error exit leaves three valid empty strings.
    parte1[0] = parte2[0] = parte3[0] = '\0';
    if (msg && tamMsg > 0) msg[0] = '\0';
    char texto[TamTextoSistema];  // the system's text of a failure

    void *modulo = AbrirModulo(nome, strcmp(nome, NomeModuloVormelio) == 0);
    if (!modulo) return FalharComMensagem(msg, tamMsg, MsgVersaoNaoAchouDll, nome, TextoErroSistema(errno, texto, sizeof texto));
    char arquivo[TamNomeCompleto];
    if (NomeArquivoModulo(modulo, arquivo, sizeof arquivo) != 0) {
        // errno is saved first, because releasing the module may change it before the message is
        // built.
        int erro = errno;
        LiberarModulo(modulo);
        return FalharComMensagem(msg, tamMsg, MsgVersaoNaoAchouNomeDll, nome, TextoErroSistema(erro, texto, sizeof texto));
    }
    uint32_t tamanho = TamanhoInfoVersao(arquivo);
    if (tamanho == 0) {
        int erro = errno;
        LiberarModulo(modulo);
        return FalharComMensagem(msg, tamMsg, MsgVersaoNaoObteveVersao, nome, TextoErroSistema(erro, texto, sizeof texto));
    }
    unsigned char *bloco = (unsigned char *)malloc(tamanho);
    if (!bloco || LerInfoVersao(arquivo, tamanho, bloco) != 0) {
        // A null bloco means malloc failed and the read was not tried; otherwise errno comes from
        // the read and must be taken before free.
        int erro = bloco ? errno : ENOMEM;
        free(bloco);
        LiberarModulo(modulo);
        return FalharComMensagem(msg, tamMsg, MsgVersaoNaoObteveVersao, nome, TextoErroSistema(erro, texto, sizeof texto));
    }

    const void *valor = nullptr;
    uint32_t tamValor = 0;
    int resultado = 0;
    // The translation list must hold at least one entry: language and code page.
    if (ConsultarInfoVersao(bloco, tamanho, "\\VarFileInfo\\Translation", &valor, &tamValor) != 0 ||
        tamValor < 4) {
        int erro = tamValor < 4 && valor ? ENODATA : errno;
        resultado = FalharComMensagem(msg, tamMsg, MsgVersaoNaoObteveLinguas, nome, TextoErroSistema(erro, texto, sizeof texto));
    } else {
        const unsigned char *t = (const unsigned char *)valor;
        // Both numbers are stored low byte first: 16 04 E4 04 gives 0x0416 and 0x04E4, and so the
        // key \StringFileInfo\041604e4\ProductVersion.
        unsigned lingua = (unsigned)t[0] | (unsigned)t[1] << 8;
        unsigned pagina = (unsigned)t[2] | (unsigned)t[3] << 8;
        char chave[64];
        snprintf(chave, sizeof chave, "\\StringFileInfo\\%04x%04x\\ProductVersion", lingua, pagina);
        if (ConsultarInfoVersao(bloco, tamanho, chave, &valor, &tamValor) != 0 || tamValor == 0) {
            resultado = FalharComMensagem(msg, tamMsg, MsgVersaoNaoObteveVersao, nome, TextoErroSistema(errno, texto, sizeof texto));
        } else {
            // The text ends at its NUL or at the value's end.
            char versao[TamMaximoInfoVersao + 1];
            size_t n = strnlen((const char *)valor, tamValor);
            memcpy(versao, valor, n);
            versao[n] = '\0';
            PartesVersaoProduto(versao, parte1, parte2, parte3);
        }
    }
    free(bloco);
    LiberarModulo(modulo);
    return resultado;
}

void PartesVersaoProduto(const char *versao, char *parte1, char *parte2, char *parte3) {
    parte1[0] = parte2[0] = parte3[0] = '\0';
    char copia[TamMaximoInfoVersao + 1];
    snprintf(copia, sizeof copia, "%s", versao ? versao : "");
    // The null slot makes the loop consume the third field without storing it: "5, 8, 0, 13" gives
    // 5, 8 and 13.
    char *partes[4] = {parte1, parte2, nullptr, parte3};
    char *proximo = nullptr;
    char *campo = SepararCampo(copia, ".,", &proximo);
    for (int i = 0; i < 4 && campo; i++) {
        if (partes[i]) {
            char numero[16];
            snprintf(numero, sizeof numero, "%d", ConverterCampoNumerico(campo, (int)strlen(campo)));
            // Two bytes are copied whatever the length: 140 is cut to "14", while for 5 the second
            // byte is already the NUL.
            memcpy(partes[i], numero, 2);
            partes[i][2] = '\0';
        }
        campo = proximo ? SepararCampo(nullptr, ".,", &proximo) : nullptr;
    }
}
