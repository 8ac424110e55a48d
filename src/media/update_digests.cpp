// Sizes, date and receipt digest of the new media's parts, taken as the
// generation takes them; the archive's digest, the CRC and the scrambling
// come as the media is written.
#include "media/update.h"

#include "media/media_write.h"

int CompletarCabecalhoAtualizacao(ContextoAtualizacao *c) {
    if (MedirArquivoZipMidia(c->ArquivoTemporario, c->Cabecalho, &c->TamanhoArquivoZip, c->msg, c->tamMsg) != 0)
        return 1;
    // Without a new receipt its fields keep the old media's values.
    if (c->CaminhoComprovante[0] &&
        MedirComprovanteMidia(c->CaminhoComprovante, c->Cabecalho, &c->TamanhoComprovanteNovo, c->msg,
                              c->tamMsg) != 0)
        return 1;
    return 0;
}
