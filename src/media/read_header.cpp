// Reading, the media's head: the file, the envelope, the header with its
// CRC, the password, class, document type and key, the parameter area, the
// receipt, the version text, the additional information and the archive
// part's digest. Lengths from the header are checked against the bytes the
// file still holds before anything is allocated or read with them.
#include <errno.h>
#include <stdlib.h>
#include <string.h>

#include "common/crc32.h"
#include "common/errno_texts.h"
#include "common/md5.h"
#include "common/scrambler.h"
#include "common/text.h"
#include "media/format.h"
#include "media/read_context.h"
#include "media/read_texts.h"
#include "platform/file_status.h"
#include "platform/descriptor_files.h"

// Reads the front of a media file in two steps that share the context. LerCabecalhoMidia opens the
// file, obtains a plain header and compares it with what the caller expects; LerPartesMidia then
// reads the parameter area and the receipt and checks the digests. The second relies on the
// descriptor, lengths and position left by the first, so their order is fixed. InicioArquivo grows
// with each part read until it stands at the archive's first byte. A result of 0 lets the call go
// on, a negative one ends it as a success, and a positive one ends it with that result.
static const char *const NomesSemSenha[] = {"Validacao.resumo", "Validacao2.resumo", "Totais.CFOP"};

static int ConferirSenha(ContextoThread *c, const ArgumentosLeitura *a);
static int ConferirCampo(const unsigned char *cabecalho, CampoCabecalho campo, const char *esperado);

int LerCabecalhoMidia(ContextoThread *c, const ArgumentosLeitura *a, unsigned char *cabecalho) {
    if (!a->NomeArquivo || !a->NomeArquivo[0])
        return FalhaLeitura(a, "E#C2200", 1, "%s", MsgC2200);
    if (a->NomeArquivoNaMidia && strlen(a->NomeArquivoNaMidia) >= TamNomeLeitura)
        return FalhaLeitura(a, "E#C2274", 1, MsgC2274, (int)strlen(a->NomeArquivoNaMidia));
    int64_t tamanhoArquivo = 0;
    // The status is asked for before the open so that a missing file (ENOENT) gets a message of
    // its own; the size found here later bounds the lengths given by the header.
    if (EstadoArquivo(a->NomeArquivo, &tamanhoArquivo, nullptr, nullptr) != 0) {
        if (errno == ENOENT) return FalhaLeitura(a, "E#C2206", 1, MsgC2206, a->NomeArquivo);
        return FalhaLeitura(a, "E#C2207", 1, MsgC2207, a->NomeArquivo, MensagensErrno(errno));
    }
    c->DescritorMidia = AbrirDescritorLeitura(a->NomeArquivo);
    if (c->DescritorMidia < 0) {
        int erro = errno;
        c->DescritorMidia = -1;
        return FalhaLeitura(a, "E#C2208", 1, MsgC2208, a->NomeArquivo, MensagensErrno(erro));
    }
    c->TamanhoMidia = tamanhoArquivo;
    c->InicioArquivo = 0;

    // The caller announces either no envelope (0) or exactly TamEnvelopeMidia bytes; another size
    // is refused before a byte is read.
    if (a->TamanhoEnvelope != 0 && a->TamanhoEnvelope != TamEnvelopeMidia)
        return FalhaLeitura(a, "E#C2263", 1, MsgC2263, "DescompMidiaZUV", a->TamanhoEnvelope,
                            TamEnvelopeMidia);
    unsigned char envelope[TamEnvelopeMidia];
    int comEnvelope = a->TamanhoEnvelope == TamEnvelopeMidia;
    if (comEnvelope) {
        int32_t n = LerDescritorInteiro(c->DescritorMidia, envelope, TamEnvelopeMidia);
        if (n < 0) return FalhaLeitura(a, "E#C2209", 1, MsgC2209, a->NomeArquivo, MensagensErrno(errno));
        if (n < TamEnvelopeMidia) return FalhaLeitura(a, "E#C2210", 1, MsgC2210, a->NomeArquivo);
        c->InicioArquivo += TamEnvelopeMidia;
    }

    // Needed with an envelope too, although these bytes are then replaced by the envelope's copy:
    // the read moves the descriptor past the header to the parameter area.
    int32_t n = LerDescritorInteiro(c->DescritorMidia, cabecalho, TamCabecalhoMidia);
    if (n < 0) return FalhaLeitura(a, "E#C2211", 1, MsgC2211, a->NomeArquivo, MensagensErrno(errno));
    if (n < TamCabecalhoMidia) return FalhaLeitura(a, "E#C2212", 1, MsgC2212, a->NomeArquivo);
    c->InicioArquivo += TamCabecalhoMidia;

    if (comEnvelope) {
        // The envelope's plain copy stands for the header: no unscrambling,
        // no CRC, no password check.
        CabecalhoDoEnvelope(envelope, cabecalho);
        LerSenhaCabecalho(cabecalho, c->SenhaMidia);
    } else {
        // The CRC is checked on the unscrambled bytes, and no field is taken from the header until
        // it matches.
        DesembaralharCabecalho(cabecalho);
        if (!CrcCabecalhoConfere(cabecalho))
            return FalhaLeitura(a, "E#C2228", 1, MsgC2228, a->NomeArquivo);
        LerSenhaCabecalho(cabecalho, c->SenhaMidia);
        int r = ConferirSenha(c, a);
        if (r) return r;
    }
    // L1 and L2 as the header gives them (-1 when no number), each refused
    // in its turn when the reader comes to its part.
    int64_t inicioArquivo;
    // InicioArquivo already stands past the header, so subtracting the header's size gives its own
    // offset: 0 without an envelope, TamEnvelopeMidia with one.
    LerPartesCabecalho(cabecalho, c->InicioArquivo - TamCabecalhoMidia, -1, &c->TamanhoParametrosLido,
                       &c->TamanhoComprovanteLido, &inicioArquivo);

    // Class, document type and key are compared in this order, and the first mismatch decides the
    // message.
    if (ConferirCampo(cabecalho, CampoClasse, a->TipoClasse) != 0)
        return FalhaLeitura(a, "E#C2238", 1, MsgC2238, a->NomeArquivo, a->TipoClasse);
    if (ConferirCampo(cabecalho, CampoTipoDocumento, a->TipoDocumento) != 0)
        return FalhaLeitura(a, "E#C2229", 1, MsgC2229, a->NomeArquivo, a->TipoDocumento);
    if (ConferirCampo(cabecalho, CampoChaveSeguranca, a->ChaveSeguranca) != 0)
        return FalhaLeitura(a, "E#C2230", 1, MsgC2230, a->NomeArquivo);
    return 0;
}

int LerPartesMidia(ContextoThread *c, const ArgumentosLeitura *a, const unsigned char *cabecalho) {
    int32_t l1 = c->TamanhoParametrosLido;
    if (l1 < 0) return FalhaLeitura(a, "E#C2272", 1, MsgC2272, a->NomeArquivo);
    int64_t restantes = c->TamanhoMidia - c->InicioArquivo;

    if (a->Parametros) {
        // The room is compared before the area pointer is looked at, so a caller can ask for the
        // size first: with a room of 0 and 250 bytes of parameters, 250 is written back and the
        // result is 2, without a message, even when the area is still null.
        if (!a->TamanhoParametros) return FalhaLeitura(a, "E#C2265", 1, "%s", MsgC2265);
        if (*a->TamanhoParametros < l1) {
            *a->TamanhoParametros = l1;
            return 2;
        }
        if (!*a->Parametros) return FalhaLeitura(a, "E#C2270", 1, "%s", MsgC2270);
        c->AreaParametrosLida = *a->Parametros;
        // Records that the area belongs to the caller, unlike the one allocated below.
        c->ParametrosProprios = 0;
    } else {
        // Checked before the allocation, so a length beyond the end of the file reserves no
        // memory. With the caller's own area nothing is allocated, and the short read further down
        // catches the same case.
        if (l1 > restantes) return FalhaLeitura(a, "E#C2214", 1, MsgC2214, a->NomeArquivo);
        // At least one byte is requested, because malloc(0) may return null and would pass for a
        // lack of memory.
        c->AreaParametrosLida = (char *)malloc(l1 > 0 ? (size_t)l1 : 1);
        if (!c->AreaParametrosLida) return FalhaLeitura(a, "E#C2275", 1, MsgC2275, a->NomeArquivo);
        c->ParametrosProprios = 1;
    }
    int32_t n = LerDescritorInteiro(c->DescritorMidia, c->AreaParametrosLida, l1);
    if (n < 0) return FalhaLeitura(a, "E#C2213", 1, MsgC2213, a->NomeArquivo, MensagensErrno(errno));
    if (n < l1) return FalhaLeitura(a, "E#C2214", 1, MsgC2214, a->NomeArquivo);
    c->InicioArquivo += l1;
    unsigned char resumo[16];
    // This digest covers the area as stored, still scrambled. ConferirListasMidia unscrambles it
    // in place later, so the check has to come before that.
    CalcularMD5(c->AreaParametrosLida, (size_t)l1, resumo);
    if (!CampoResumoConfere(cabecalho, CampoResumoParametros, resumo))
        return FalhaLeitura(a, "E#C2215", 1, MsgC2215, a->NomeArquivo);

    int32_t l2 = c->TamanhoComprovanteLido;
    // A negative length means the header held no number; 0 means there is no receipt, and the
    // block with its digest check is skipped.
    if (l2 < 0) return FalhaLeitura(a, "E#C2273", 1, MsgC2273, a->NomeArquivo);
    if (l2 != 0) {
        if (l2 > c->TamanhoMidia - c->InicioArquivo)
            return FalhaLeitura(a, "E#C2217", 1, MsgC2217, a->NomeArquivo);
        // The extra byte is for the NUL, and the sum is made in size_t so that it cannot overflow
        // int32_t.
        unsigned char *comprovante = (unsigned char *)malloc((size_t)l2 + 1);
        if (!comprovante) return FalhaLeitura(a, "E#C2275", 1, MsgC2275, a->NomeArquivo);
        n = LerDescritorInteiro(c->DescritorMidia, comprovante, l2);
        if (n < 0) {
            // Saved first, since free may change errno before the message is built.
            int erro = errno;
            free(comprovante);
            return FalhaLeitura(a, "E#C2216", 1, MsgC2216, a->NomeArquivo, MensagensErrno(erro));
        }
        if (n < l2) {
            free(comprovante);
            return FalhaLeitura(a, "E#C2217", 1, MsgC2217, a->NomeArquivo);
        }
        c->InicioArquivo += l2;
        // Unlike the parameter area, the receipt is unscrambled before its digest is taken; the
        // added NUL is not part of the digest.
        Decripto(comprovante, comprovante, l2);
        comprovante[l2] = '\0';
        if (a->AreaComprovante && a->TamanhoComprovante && *a->TamanhoComprovante >= 1) {
            // Cuts the receipt to the room less one for the NUL. With 10 bytes of receipt, a room
            // of 8 delivers 7 and a NUL at index 7; a room of 11 delivers all 10.
            VormelioLong entregue = *a->TamanhoComprovante < l2 + 1 ? *a->TamanhoComprovante - 1 : l2;
            char *area = (char *)a->AreaComprovante;
            memcpy(area, comprovante, (size_t)entregue);
            area[entregue] = '\0';
            *a->TamanhoComprovante = entregue;
        }
        CalcularMD5(comprovante, (size_t)l2, resumo);
        free(comprovante);
        if (!CampoResumoConfere(cabecalho, CampoResumoComprovante, resumo))
            return FalhaLeitura(a, "E#C2218", 1, MsgC2218, a->NomeArquivo);
    }

    if (a->Versao) LerVersaoCabecalho(cabecalho, a->Versao);

    // A request for the additional information ends the call here: DescompactaMidiaZuvEx turns -1
    // into 0, and the archive digest, the test pass and the hand-out are not reached.
    if (a->InfoAdicionais) {
        LerCampoBruto(cabecalho, CampoInfoAdicionais, a->InfoAdicionais);
        return -1;
    }

    FILE *stream = AbrirStreamDescritor(c->DescritorMidia, "rb");
    if (!stream) return FalhaLeitura(a, "E#C2219", 1, MsgC2219, a->NomeArquivo, MensagensErrno(errno));
    // The stream owns the descriptor from here and FecharStream closes it; -1 keeps the context
    // from holding a closed descriptor.
    c->DescritorMidia = -1;
    int falhou = CalcularMD5Arquivo(stream, resumo);
    // Kept before FecharStream, which may change errno.
    int erro = errno;
    FecharStream(stream);
    if (falhou) return FalhaLeitura(a, "E#C2220", 1, MsgC2220, a->NomeArquivo, MensagensErrno(erro));
    if (!CampoResumoConfere(cabecalho, CampoResumoArquivo, resumo))
        return FalhaLeitura(a, "E#C2221", 1, MsgC2221, a->NomeArquivo);
    return 0;
}

// The password gates extraction and members other than the three fixed names.
static int ConferirSenha(ContextoThread *c, const ArgumentosLeitura *a) {
    // With a non-empty folder the check applies whatever member is named; the exempt names count
    // only without one.
    int aplica = a->DiretorioExtracao && a->DiretorioExtracao[0];
    if (!aplica && a->NomeArquivoNaMidia && a->NomeArquivoNaMidia[0]) {
        aplica = 1;
        // The comparison is exact, letter case included: "Totais.CFOP" needs no password,
        // "totais.cfop" does.
        for (const char *nome : NomesSemSenha)
            if (strcmp(a->NomeArquivoNaMidia, nome) == 0) aplica = 0;
    }
    if (!aplica) return 0;
    // Neither side having a password passes and two passwords must be equal. One on a single side
    // is refused, even when the caller gives one for a media that has none.
    int midiaTem = TextoPresente(c->SenhaMidia);
    int chamadorDa = a->Senha && TextoPresente(a->Senha);
    if (midiaTem && chamadorDa) {
        if (strcmp(a->Senha, c->SenhaMidia) != 0)
            return FalhaLeitura(a, "E#C2240", 1, "%s", MsgC2240);
    } else if (midiaTem) {
        return FalhaLeitura(a, "E#C2239", 1, "%s", MsgC2239);
    } else if (chamadorDa) {
        return FalhaLeitura(a, "E#C2241", 1, "%s", MsgC2241);
    }
    return 0;
}

// 0 when the caller expects nothing or the trimmed field equals its text.
static int ConferirCampo(const unsigned char *cabecalho, CampoCabecalho campo, const char *esperado) {
    if (!esperado || !esperado[0]) return 0;
    char valor[TamTextoCampoCabecalho];
    LerCampoTexto(cabecalho, campo, valor);
    return strcmp(valor, esperado) == 0 ? 0 : 1;
}

