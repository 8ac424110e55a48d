// TestaMidiaZuv: the reader's whole verification of a media without
// extracting anything, and the check that every file of the caller's table
// lies in the archive with the size the table expects.
#include <Vormelio.h>

#include "log/log.h"
#include "media/media_lock.h"
#include "media/read_texts.h"
#include "media/read_wrappers.h"

static VormelioLong ConferirTabela(const ArquivosEntrada *Tabela);

VormelioLong TestaMidiaZuv(char *NomeArquivo, char *TipoClasse, char *TipoDocumento,
                           ArquivosEntrada *Tabela, int Nivel, char *msg, int tamMsg) {
    SERIALIZAR_MIDIA();
    NivelLog = (int16_t)Nivel;
    ContextoThread *c = PublicarContextoWrapper(LeituraTestaMidia);
    if (!c) return 1;
    c->TabelaChamador = Tabela;
    VormelioLong r = DescompactaMidiaZuvEx(NomeArquivo, nullptr, TipoClasse, TipoDocumento, nullptr,
                                           nullptr, 0, nullptr, nullptr, nullptr, nullptr, nullptr,
                                           nullptr, nullptr, nullptr, nullptr, nullptr, NivelLog,
                                           msg, tamMsg);
    if (r == 0) r = ConferirTabela(Tabela);
    DescartarContextoWrapper(c);
    return r;
}

// 0 when every part the table names matched its member's size and at
// least one did; each mismatch is logged.
static VormelioLong ConferirTabela(const ArquivosEntrada *Tabela) {
    if (!Tabela) return 1;
    int confere = 0, difere = 0;
    for (int i = 0; i < VORMELIO_MAX_ARQUIVOS; i++) {
        const DadosArquivo *partes[2] = {&Tabela[i].Arquivo, &Tabela[i].Assinatura};
        for (const DadosArquivo *d : partes) {
            if (d->Caminho[0] == '\0') break;
            if (d->TamanhoConfere == 0) {
                difere++;
                GravarLog(0, LogC2236, d->Caminho, (long long)d->Tamanho, (long long)d->TamanhoNoZip);
            } else {
                confere++;
            }
        }
    }
    return difere == 0 && confere > 0 ? 0 : 1;
}
