// The description of the system's version: product, edition, architecture,
// service pack and build, by the numbers of the version record.
#include "common/system_description.h"

#include <stdarg.h>
#include <stdio.h>

// Builds a one-line description of a system from its version record, piece by piece in the
// caller's buffer. DescreverSistema empties the buffer, chooses the rules by platform and hands
// the NT family to DescreverNT, which passes version 5.2 on to DescreverVersao52 and then adds
// service pack and build itself. The pieces go through Acrescentar, which keeps the write position
// in a Descricao, so their order in the text is the order of the calls.
typedef struct Descricao {
    char *texto;
    int tamanho;
    // Characters written so far, without the terminator; stays at or below tamanho - 1.
    int usado;
} Descricao;

static void Acrescentar(Descricao *d, const char *formato, ...) __attribute__((format(printf, 2, 3)));
static void DescreverNT(Descricao *d, const VersaoSistema *v);
static void DescreverVersao52(Descricao *d, const VersaoSistema *v);

void DescreverSistema(const VersaoSistema *versao, char *texto, int tamanho) {
    if (!texto || tamanho < 1) return;
    // Emptied before the record is checked, so a null record or an unknown platform leaves an
    // empty text.
    texto[0] = '\0';
    if (!versao) return;
    Descricao d = {texto, tamanho, 0};
    const char *csd = versao->csd;
    switch (versao->plataforma) {
    case PLATAFORMA_WIN32S:
        Acrescentar(&d, "Microsoft Win32s");
        break;
    case PLATAFORMA_WIN32_WINDOWS:
        if (versao->maior != 4) break;
        if (versao->menor == 0) {
            Acrescentar(&d, "Microsoft Windows 95");
            // The release letter is the second character of csd; the first is tested before it so
            // that an empty csd is not read past its terminator.
            if (csd[0] && csd[1] == 'C') Acrescentar(&d, " OSR2");
        } else if (versao->menor == 10) {
            Acrescentar(&d, "Microsoft Windows 98");
            if (csd[0] && csd[1] == 'A') Acrescentar(&d, " SE");
        } else if (versao->menor == 90) {
            Acrescentar(&d, "Microsoft Windows Me");
        }
        break;
    case PLATAFORMA_WIN32_NT:
        DescreverNT(&d, versao);
        break;
    default:
        break;
    }
}

// Writes the product name and edition first, then the service pack and build that close the text
// for every NT version.
static void DescreverNT(Descricao *d, const VersaoSistema *v) {
    int estacao = v->tipoProduto == PRODUTO_ESTACAO;
    uint16_t suite = v->mascaraSuite;
    if (v->maior <= 4) {
        Acrescentar(d, "Microsoft Windows NT");
    } else if (v->maior == 6) {
        switch (v->menor) {
        case 0: Acrescentar(d, estacao ? "Microsoft Windows Vista " : "Microsoft Windows Server 2008 "); break;
        case 1: Acrescentar(d, estacao ? "Microsoft Windows 7 " : "Microsoft Windows Server 2008 R2 "); break;
        case 2: Acrescentar(d, estacao ? "Microsoft Windows 8 " : "Microsoft Windows Server 2012 "); break;
        case 3: Acrescentar(d, estacao ? "Microsoft Windows 8.1 " : "Microsoft Windows Server 2012 R2 "); break;
        default:
            if (estacao)
                Acrescentar(d, "Microsoft Windows versão 6.%d ", (int)v->menor);
            else
                Acrescentar(d, "Microsoft Windows Server versão 6.%d ", (int)v->menor);
            break;
        }
        // A record without an edition type, or with a type the table does not list, adds no
        // edition, and the architecture follows the name directly.
        const char *edicao = v->temTipoEdicao ? TextoEdicaoProduto(v->tipoEdicao) : nullptr;
        if (edicao) Acrescentar(d, "%s", edicao);
        if (v->arquitetura == ARQUITETURA_X64)
            Acrescentar(d, ", 64-bit");
        else if (v->arquitetura == ARQUITETURA_X86)
            Acrescentar(d, ", 32-bit");
    } else if (v->maior == 5 && v->menor == 2) {
        DescreverVersao52(d, v);
    } else if (v->maior == 5 && v->menor == 1) {
        Acrescentar(d, "Microsoft Windows XP ");
        Acrescentar(d, (suite & SUITE_PESSOAL) ? "Home Edition" : "Professional");
    } else if (v->maior == 5 && v->menor == 0) {
        Acrescentar(d, "Microsoft Windows 2000 ");
        // The order decides when several suite bits are set: a mask with both the datacenter and
        // the enterprise bit reads Datacenter Server.
        if (estacao)
            Acrescentar(d, "Professional");
        else if (suite & SUITE_DATACENTER)
            Acrescentar(d, "Datacenter Server");
        else if (suite & SUITE_ENTERPRISE)
            Acrescentar(d, "Advanced Server");
        else
            Acrescentar(d, "Server");
    }
    // The build is the low 16 bits: 0x00010A28 gives 0x0A28, which is 2600.
    int build = (int)(v->build & 0xFFFFu);
    // Up to version 4 the product name carries no version, so the numbers are written here. In
    // both forms at most 128 characters of csd are taken.
    if (v->maior <= 4)
        Acrescentar(d, " version %d.%d %.128s (Build %d)", (int)v->maior, (int)v->menor, v->csd, build);
    else
        Acrescentar(d, " %.128s (Build %d)", v->csd, build);
}

// Version 5.2 covers several products, told apart by the R2 mark, the suite mask, the product type
// and the architecture. The first match names the product, and servers then get an edition by
// architecture and suite.
static void DescreverVersao52(Descricao *d, const VersaoSistema *v) {
    int estacao = v->tipoProduto == PRODUTO_ESTACAO;
    uint16_t suite = v->mascaraSuite;
    // The R2 mark wins over any suite bit. The storage server needs the whole mask to be equal,
    // while the home server needs just its bit.
    if (v->servidorR2)
        Acrescentar(d, "Microsoft Windows Server 2003 R2, ");
    else if (suite == SUITE_SERVIDOR_ARMAZENAMENTO)
        Acrescentar(d, "Microsoft Windows Storage Server 2003");
    else if (suite & SUITE_SERVIDOR_DOMESTICO)
        Acrescentar(d, "Microsoft Windows Home Server");
    else if (estacao && v->arquitetura == ARQUITETURA_X64)
        Acrescentar(d, "Microsoft Windows XP Professional x64 Edition");
    else
        Acrescentar(d, "Microsoft Windows Server 2003, ");
    // A workstation has its full name by now; the editions below are for servers.
    if (estacao) return;
    if (v->arquitetura == ARQUITETURA_ITANIUM) {
        // With neither bit set an Itanium server gets no edition text, unlike the other
        // architectures, which fall back to a standard edition.
        if (suite & SUITE_DATACENTER)
            Acrescentar(d, "Datacenter Edition for Itanium-based Systems");
        else if (suite & SUITE_ENTERPRISE)
            Acrescentar(d, "Enterprise Edition for Itanium-based Systems");
    } else if (v->arquitetura == ARQUITETURA_X64) {
        if (suite & SUITE_DATACENTER)
            Acrescentar(d, "Datacenter x64 Edition");
        else if (suite & SUITE_ENTERPRISE)
            Acrescentar(d, "Enterprise x64 Edition");
        else
            Acrescentar(d, "Standard x64 Edition");
    } else {
        // Tested from the most specific suite down, so the first bit found names the edition and
        // the standard one is left for a mask with none of them.
        if (suite & SUITE_SERVIDOR_COMPUTACAO)
            Acrescentar(d, "Compute Cluster Edition");
        else if (suite & SUITE_DATACENTER)
            Acrescentar(d, "Datacenter Edition");
        else if (suite & SUITE_ENTERPRISE)
            Acrescentar(d, "Enterprise Edition");
        else if (suite & SUITE_BLADE)
            Acrescentar(d, "Web Edition");
        else
            Acrescentar(d, "Standard Edition");
    }
}

// Appends formatted text, cut where the room ends.
static void Acrescentar(Descricao *d, const char *formato, ...) {
    // A full buffer takes no more text; this also keeps the size given to vsnprintf above 1.
    if (d->usado >= d->tamanho - 1) return;
    va_list argumentos;
    va_start(argumentos, formato);
    int n = vsnprintf(d->texto + d->usado, (size_t)(d->tamanho - d->usado), formato, argumentos);
    va_end(argumentos);
    if (n < 0) return;
    // vsnprintf returns the length it wanted, not what it wrote, so the sum may pass the end. With
    // tamanho 10 and usado 4, a piece of 12 gives 16, brought back to 9, and later calls return at
    // once.
    d->usado += n;
    if (d->usado > d->tamanho - 1) d->usado = d->tamanho - 1;
}
