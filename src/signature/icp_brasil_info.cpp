// ObterInfoICP_brasil: the ICP-Brasil identity data of a certificate as one
// line of items: SHA-1 hash, class, serial number, and the e-mail
// addresses and ICP-Brasil other names of its subject alternative name.
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "common/text.h"
#include "platform/cert_context.h"
#include "platform/cert_decode.h"
#include "platform/cert_error.h"
#include "signature/signature_messages.h"

namespace {

// Builds the identity line in a heap area of fixed size and copies it to the caller only when
// every step has succeeded. Montar appends the hash, the class found in the subject name and the
// serial number, then hands the alternative name extension on. The class must be known before that
// last step, because it selects which rows of the other-name table apply. Items are added through
// Acrescentar, which keeps the position in the line.
enum {
    TamanhoHash = 10000,
    TamanhoTitular = 2000,
    TamanhoTexto = 30000,
    TamanhoDecodificado = 1000,
    MaximoBytesSerie = 49,   // the serial's text has room for 100 bytes
};

enum Classe { SemClasse, ClasseCNPJ, ClasseCPF };

// One field of an other name's value: offset and width, or the whole value (width 0).
struct Campo {
    int deslocamento;
    int largura;
};

// A row of the other-name table: OID, class, item format and its fields.
struct LinhaOutroNome {
    const char *oid;
    Classe classe;
    const char *formato;
    int quantidadeCampos;
    // The bound of 5 is repeated in AcrescentarOutroNome, in its buffers and its format arguments;
    // a row with more fields needs all of them enlarged.
    Campo campos[5];
};

// Offsets count bytes from 0. In the first row the fields adjoin: 8+11=19, 19+11=30, 30+15=45, and
// the last ends at 51. Its first 8 bytes are skipped, while the 2.16.76.1.3.4 row reads them as
// the birth date.
const LinhaOutroNome linhasOutroNome[] = {
    {"2.16.76.1.3.1", ClasseCPF, ",CPF=%s,NIS=%s,RG=%s,Orgao Expedidor da RG=%s", 4, {{8, 11}, {19, 11}, {30, 15}, {45, 6}}},
    {"2.16.76.1.3.6", ClasseCPF, ",Cadastro INSS=%s", 1, {{0, 12}}},
    {"2.16.76.1.3.5", ClasseCPF, ",Titulo de Eleitor=%s,Zona=%s,Secao=%s,Municipio e UF=%s", 4,
     {{0, 12}, {12, 3}, {15, 4}, {19, 22}}},
    {"2.16.76.1.3.4", ClasseCNPJ, ",Data de Nascimento=%s,CPF=%s,NIS=%s,RG=%s,RG-Expedidor=%s", 5,
     {{0, 8}, {8, 11}, {19, 11}, {30, 15}, {45, 6}}},
    {"2.16.76.1.3.2", ClasseCNPJ, ",Responsavel=%s", 1, {{0, 0}}},
    {"2.16.76.1.3.3", ClasseCNPJ, ",CNPJ Titular=%s", 1, {{0, 0}}},
    {"2.16.76.1.3.7", ClasseCNPJ, ",Cadastro INSS=%s", 1, {{0, 12}}},
};

// The line being built, in its fixed area; an item that does not fit is cut.
struct Linha {
    char *texto;
    // Length without the terminator; it never passes TamanhoTexto - 1, so there is room for the
    // terminator at that position.
    size_t usado;
};

void Acrescentar(Linha *l, const char *formato, ...) __attribute__((format(printf, 2, 3)));
void Acrescentar(Linha *l, const char *formato, ...) {
    va_list args;
    va_start(args, formato);
    int n = vsnprintf(l->texto + l->usado, TamanhoTexto - l->usado, formato, args);
    va_end(args);
    // vsnprintf returns the length it wanted, not what it wrote. With usado at 29990 and an item
    // of 25 characters, 9 fit and usado becomes 29999; later items then add nothing.
    if (n > 0) l->usado += (size_t)n < TamanhoTexto - l->usado ? (size_t)n : TamanhoTexto - 1 - l->usado;
}

// A field of the value: cut at its end, empty when it starts beyond it.
void CopiarCampo(const DadosBinarios *valor, Campo campo, char *saida) {
    size_t inicio = (size_t)campo.deslocamento, n = 0;
    if (inicio < valor->tamanho) {
        n = valor->tamanho - inicio;
        // A value of 30 bytes read with {19, 22} gives the 11 bytes that remain. The caller's
        // buffer must hold n + 1 bytes.
        if (campo.largura > 0 && n > (size_t)campo.largura) n = (size_t)campo.largura;
        memcpy(saida, valor->bytes + inicio, n);
    }
    saida[n] = '\0';
}

void AcrescentarOutroNome(Linha *l, const LinhaOutroNome *linha, const DadosBinarios *valor) {
    char campos[5][TamanhoDecodificado + 1];
    // Unused fields are still passed to the format call, so they must be valid strings.
    for (int i = 0; i < 5; i++) campos[i][0] = '\0';
    for (int i = 0; i < linha->quantidadeCampos; i++) CopiarCampo(valor, linha->campos[i], campos[i]);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    // Every row's format takes as many texts as it has fields; the rest are empty.
    Acrescentar(l, linha->formato, campos[0], campos[1], campos[2], campos[3], campos[4]);
#pragma GCC diagnostic pop
}

// The class from the subject name written with numeric attribute names.
Classe ClasseDoTitular(const char *titular, Linha *l) {
    // Same size as the titular array in Montar, so any piece of that name fits with its
    // terminator.
    char pedaco[TamanhoTitular];
    for (const char *p = titular;;) {
        const char *virgula = strchr(p, ',');
        size_t n = virgula ? (size_t)(virgula - p) : strlen(p);
        memcpy(pedaco, p, n);
        pedaco[n] = '\0';
        if (strstr(pedaco, "2.5.4.11=SRF e-CNPJ")) {
            Acrescentar(l, ",Certificado=SRF e-CNPJ");
            return ClasseCNPJ;
        }
        if (strstr(pedaco, "2.5.4.11=SRF e-CPF")) {
            Acrescentar(l, ",Certificado=SRF e-CPF");
            return ClasseCPF;
        }
        if (!virgula) return SemClasse;
        p = virgula + 1;
    }
}


// Appends the items of the alternative name's entries: 0, or -1 with a message.
int AcrescentarNomesAlternativos(Linha *l, const ExtensaoCertificado *extensao, Classe classe, char *msg,
                                 int tamMsg) {
    // Aligned because the decoded bytes are read in place as a structure; nomes points into this
    // area and must not outlive the call.
    alignas(16) unsigned char area[TamanhoDecodificado];
    uint32_t tamanho = sizeof area;
    if (DecodificarNomeAlternativo(extensao->valor.bytes, extensao->valor.tamanho, area, &tamanho) != 0)
        return FalharComMensagem(msg, tamMsg, MSG_E4703, TextoUltimoErroCertificado());
    const NomeAlternativo *nomes = (const NomeAlternativo *)area;
    for (uint32_t i = 0; i < nomes->quantidade; i++) {
        const EntradaNomeAlternativo *e = &nomes->entradas[i];
        if (e->tipo == NOME_ALT_EMAIL) {
            Acrescentar(l, ",Email=%s", (const char *)e->valor.bytes);
        } else if (e->tipo == NOME_ALT_OUTRO) {
            alignas(16) unsigned char areaValor[TamanhoDecodificado];
            uint32_t tamValor = sizeof areaValor;
            // One other name that cannot be decoded fails the whole call, even if its OID is not
            // in the table.
            if (DecodificarValorNome(e->valor.bytes, e->valor.tamanho, areaValor, &tamValor) != 0)
                return FalharComMensagem(msg, tamMsg, MSG_E4704, TextoUltimoErroCertificado());
            const ValorNome *valor = (const ValorNome *)areaValor;
            // Skipped without an error; with no class, e-mail addresses are still listed.
            if (valor->tipoValor != VALOR_RDN_IMPRIMIVEL || classe == SemClasse) continue;
            for (const LinhaOutroNome &linha : linhasOutroNome)
                if (linha.classe == classe && e->oid && strcmp(linha.oid, e->oid) == 0) {
                    AcrescentarOutroNome(l, &linha, &valor->valor);
                    break;
                }
        }
    }
    return 0;
}

int Montar(PCCERT_CONTEXT certificado, Linha *l, char *msg, int tamMsg) {
    unsigned char *hash = (unsigned char *)malloc(TamanhoHash);
    uint32_t tamHash = TamanhoHash;
    // Sets the error that the message below reads, so that it tells of memory and not of an
    // earlier failure.
    if (!hash) DefinirErroCertificado(ERRO_CERT_MEMORIA);
    if (!hash || ObterPropriedadeCertificado(certificado, PROPRIEDADE_HASH_SHA1, hash, &tamHash) != 0) {
        free(hash);
        return FalharComMensagem(msg, tamMsg, MSG_E4700, TextoUltimoErroCertificado());
    }
    Acrescentar(l, "HASH do Certificado=");
    for (uint32_t i = 0; i < tamHash; i++) Acrescentar(l, "%02x", hash[i]);
    free(hash);

    char titular[TamanhoTitular];
    // The numeric attribute names asked for here are what ClasseDoTitular searches for. A result
    // of 1 or less is treated as no name.
    if (ObterNomeCertificado(certificado, NOME_RDN, TEXTO_NOME_OID, titular, sizeof titular) <= 1)
        return FalharComMensagem(msg, tamMsg, MSG_E4701, TextoUltimoErroCertificado());
    Classe classe = ClasseDoTitular(titular, l);

    // The serial's bytes are kept least significant first.
    const DadosBinarios *serie = &certificado->info->numeroSerie;
    // Must come before the loop: 49 bytes make 98 digits and a terminator, within the 100 bytes of
    // textoSerie.
    if (serie->tamanho > MaximoBytesSerie) {
        FormatarMensagem(msg, tamMsg, MSG_E4707, serie->tamanho, MaximoBytesSerie);
        return -1;
    }
    char textoSerie[2 * MaximoBytesSerie + 2];
    // Read from the last byte back, so stored bytes 3C 01 become "013C".
    for (uint32_t i = 0; i < serie->tamanho; i++)
        snprintf(textoSerie + 2 * i, 3, "%02X", serie->bytes[serie->tamanho - 1 - i]);
    // Needed for a serial of no bytes, where the loop writes nothing.
    textoSerie[2 * serie->tamanho] = '\0';
    Acrescentar(l, ",Numero de Serie=%s", textoSerie);

    const ExtensaoCertificado *extensao = nullptr;
    for (uint32_t i = 0; !extensao && i < certificado->info->quantidadeExtensoes; i++)
        if (strcmp(certificado->info->extensoes[i].oid, "2.5.29.17") == 0) extensao = &certificado->info->extensoes[i];
    // An absent alternative name is a failure, not an empty list.
    if (!extensao) {
        FormatarMensagem(msg, tamMsg, MSG_E4702);
        return -1;
    }
    return AcrescentarNomesAlternativos(l, extensao, classe, msg, tamMsg);
}

}  // namespace

int ObterInfoICP_brasil(PCCERT_CONTEXT certificado, char *InfoCertificado, int *tamanho, char *msg, int tamMsg) {
    // Cleared first, so a successful call leaves no old message.
    if (msg && tamMsg > 0) msg[0] = '\0';
    if (!certificado || !certificado->info || !InfoCertificado || !tamanho) {
        FormatarMensagem(msg, tamMsg, MSG_E4706);
        return -1;
    }
    Linha l = {(char *)malloc(TamanhoTexto), 0};
    if (!l.texto) {
        DefinirErroCertificado(ERRO_CERT_MEMORIA);
        return FalharComMensagem(msg, tamMsg, MSG_E4700, TextoUltimoErroCertificado());
    }
    l.texto[0] = '\0';
    int resultado = Montar(certificado, &l, msg, tamMsg);
    if (resultado == 0) {
        int comprimento = (int)l.usado;
        // tamanho brings in the capacity and takes back the length. A line of 120 characters needs
        // 121: with 100 the call fails and sets 121, and with enough room it sets 120. Failures
        // before this point leave it unchanged.
        if (*tamanho >= comprimento + 1) {
            memcpy(InfoCertificado, l.texto, (size_t)comprimento + 1);
            *tamanho = comprimento;
        } else {
            FormatarMensagem(msg, tamMsg, MSG_E4705, comprimento + 1);
            *tamanho = comprimento + 1;
            resultado = -1;
        }
    }
    free(l.texto);
    return resultado;
}
