// The write pieces that generation and update share, with the same
// refusals in both: the sizes, date and digests of the archive and the
// receipt, the new media's parameter area, its receipt, its archive (its
// digest taken as it is copied), its header last, and its close, checked as
// the last write.
#ifndef VORMELIO_MEDIA_MEDIA_WRITE_H
#define VORMELIO_MEDIA_MEDIA_WRITE_H

#include <stdint.h>

// The new media file being written.
struct SaidaMidia {
    int Descritor;                 // open for writing; -1 once closed
    const char *Nome;              // the media's name, which write failures report
    int Atualizacao;               // 1 for an update, 0 for a generation: its memory message
    char *msg;
    int tamMsg;
};

// The temporary archive's size and modification time into the header's
// size and date fields; its digest is taken as it is copied.
int MedirArquivoZipMidia(const char *arquivo, unsigned char *cabecalho, int64_t *tamanho, char *msg,
                         int tamMsg);
// The receipt's size, which must fit its field, and its MD5 into the
// receipt fields.
int MedirComprovanteMidia(const char *comprovante, unsigned char *cabecalho, int32_t *tamanho, char *msg,
                          int tamMsg);

// Writes all the bytes: 0, or 1 with the write failure's message.
int GravarBytesMidia(const SaidaMidia *s, const void *bytes, int32_t quantidade);
// The parameter area in one write, after the room the header takes: the
// header goes in last, once the archive's digest is known.
int GravarParametrosMidia(const SaidaMidia *s, const unsigned char *parametros, int32_t tamanhoParametros);
// The receipt file, measured at tamanho bytes, read whole, scrambled in one
// run and written; a receipt that is no longer of that size (it grew or
// shrank during the call) is refused, as its length and digest are taken.
int GravarComprovanteMidia(const SaidaMidia *s, const char *comprovante, int32_t tamanho);
// The temporary archive, measured at tamanho bytes, copied in pieces of
// 50,000 bytes; its MD5, taken from the bytes copied, goes into the header's
// archive digest field. An archive that is no longer of that size is refused.
int CopiarArquivoZipMidia(const SaidaMidia *s, const char *arquivo, int64_t tamanho, unsigned char *cabecalho);
// The header completed (CRC) and scrambled, written at the media's start.
int GravarCabecalhoMidia(const SaidaMidia *s, unsigned char *cabecalho);
// Closes the media: a failed close may be the first report of a failed
// write. Descritor is -1 afterwards.
int FecharSaidaMidia(SaidaMidia *s);

#endif
