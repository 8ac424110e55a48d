// The free-room check before a media is written: the needed bytes on the
// volume of the output's folder.
#include <errno.h>

#include "common/text.h"
#include "media/generation.h"
#include "media/generation_texts.h"
#include "platform/disk_space.h"
#include "platform/paths.h"
#include "platform/system_error.h"

#include <stdio.h>
#include <string.h>

int ConferirEspacoLivre(const char *arquivo, int64_t necessario, char *msg, int tamMsg) {
    // The folder: up to the last separator; else up to and with the last
    // ':'; else the current folder.
    char pasta[TamNomeGeracao + 2];
    const char *barra = UltimoSeparador(arquivo, "\\/");
    const char *dois = UltimoSeparador(arquivo, ":");
    if (barra)
        snprintf(pasta, sizeof pasta, "%.*s", (int)(barra - arquivo), arquivo);
    else if (dois)
        // A drive alone stands for its current folder, where "c:m.zuv" lies.
        snprintf(pasta, sizeof pasta, "%.*s.", (int)(dois - arquivo + 1), arquivo);
    else
        snprintf(pasta, sizeof pasta, ".");
    if (!pasta[0]) snprintf(pasta, sizeof pasta, "\\");

    int64_t livres = 0;
    if (EspacoLivreDisco(pasta, &livres) != 0) {
        char texto[512];
        TextoErroSistema(errno, texto, sizeof texto);
        FormatarMensagem(msg, tamMsg, MsgGerErroEspaco, arquivo, texto);
        return 0;
    }
    if (livres < necessario) {
        FormatarMensagem(msg, tamMsg, MsgGerFaltouEspaco, (long long)necessario, arquivo);
        return 1;
    }
    return 0;
}
