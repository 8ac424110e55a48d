// Members of a test pass unpacked ahead, up to MaxViasPkware at once, their
// outcomes kept in a window of the members after the one the pass is at.
#include "zip/zip_read_ahead.h"

#include <stdlib.h>
#include <string.h>

#include "zip/zip_pkware.h"

namespace {

enum {
    Vias = MaxViasPkware,
    Janela = 16,  // members considered past the one the pass is at
    TamanhoBloco = 64 * 1024
};

enum EstadoMembro { NaoTestado, DoChamador, EmCurso, Pronto };

struct Via {
    int ocupada;
    zip_uint64_t indice;
    MembroPkware membro;
    DestinoResumido destino;
    char *bloco;
};

struct Vaga {
    int estado;
    DesfechoAdiantado desfecho;
};

}  // namespace

struct Adiantamento {
    zip_t *za;
    zip_uint64_t quantidade;
    const char *senha;
    int resumir;
    ChamadasAdiantamento chamadas;
    zip_uint64_t proximo;  // the first member not yet considered
    int testados;          // members considered that the pass tests
    Vaga vagas[Janela];    // member j at j % Janela, for the members considered
    Via vias[Vias];
};

namespace {

void Considerar(Adiantamento *a, zip_uint64_t atual);
void Avancar(Adiantamento *a);
void Concluir(Adiantamento *a, Via *v);
void Largar(Via *v);

}  // namespace

void IniciarDestinoResumido(DestinoResumido *d, int resumir, DestinoMembro destino, void *contexto) {
    d->resumir = resumir;
    if (resumir) IniciarMD5(&d->md5);
    d->destino = destino;
    d->contexto = contexto;
}

int EntregarResumido(void *destino, char *bytes, size_t n) {
    DestinoResumido *d = (DestinoResumido *)destino;
    if (d->resumir) AtualizarMD5(bytes, n, &d->md5);
    return d->destino ? d->destino(d->contexto, bytes, n) : 0;
}

Adiantamento *CriarAdiantamento(zip_t *za, zip_uint64_t quantidade, const char *senha, int resumir,
                                const ChamadasAdiantamento *chamadas) {
    Adiantamento *a = (Adiantamento *)calloc(1, sizeof(Adiantamento));
    if (!a) return nullptr;
    a->za = za;
    a->quantidade = quantidade;
    a->senha = senha;
    a->resumir = resumir;
    a->chamadas = *chamadas;
    for (Via &v : a->vias) {
        v.bloco = (char *)malloc(TamanhoBloco);
        if (!v.bloco) {
            LiberarAdiantamento(a);
            return nullptr;
        }
    }
    return a;
}

int DesfechoMembro(Adiantamento *a, zip_uint64_t i, DesfechoAdiantado *desfecho) {
    // A member the pass went past without asking is of no use any more.
    for (Via &v : a->vias)
        if (v.ocupada && v.indice < i) Largar(&v);
    for (;;) {
        Considerar(a, i);
        if (i < a->proximo) {
            Vaga *vaga = &a->vagas[i % Janela];
            if (vaga->estado == Pronto) {
                *desfecho = vaga->desfecho;
                return 1;
            }
            if (vaga->estado != EmCurso) return 0;
        }
        int ocupadas = 0;
        for (const Via &v : a->vias) ocupadas += v.ocupada;
        if (ocupadas == 0) return 0;
        Avancar(a);
    }
}

void DevolverAdiantados(Adiantamento *a) {
    for (Via &v : a->vias) {
        if (!v.ocupada) continue;
        Largar(&v);
        a->vagas[v.indice % Janela].estado = DoChamador;
    }
}

void LiberarAdiantamento(Adiantamento *a) {
    if (!a) return;
    for (Via &v : a->vias) {
        if (v.ocupada) Largar(&v);
        free(v.bloco);
    }
    free(a);
}

namespace {

// Opens the members after the pass's own, while a way is free and they fit
// the window, and starts them; a member that is not read here is left to
// the pass.
void Considerar(Adiantamento *a, zip_uint64_t atual) {
    while (a->proximo < a->quantidade && a->proximo < atual + Janela) {
        zip_uint64_t j = a->proximo;
        Vaga *vaga = &a->vagas[j % Janela];
        Via *livre = nullptr;
        for (Via &v : a->vias)
            if (!v.ocupada) livre = &v;
        if (!livre) return;
        a->proximo++;
        memset(vaga, 0, sizeof *vaga);
        if (!a->chamadas.escolher(a->chamadas.contexto, j)) {
            vaga->estado = NaoTestado;
            continue;
        }
        int ordem = a->testados++;
        IniciarDestinoResumido(&livre->destino, a->resumir, nullptr, nullptr);
        int tomado = AbrirMembroPkware(a->za, j, a->senha, livre->bloco, TamanhoBloco,
                                       EntregarResumido, &livre->destino, &livre->membro);
        if (tomado != 0 || livre->membro.r.erroAbertura) {
            // The pass opens it again itself and reports what it finds.
            zip_error_clear(a->za);
            vaga->estado = DoChamador;
            continue;
        }
        DestinoMembro destino = nullptr;
        void *contexto = nullptr;
        vaga->desfecho.codigoInicio =
            a->chamadas.iniciar(a->chamadas.contexto, j, ordem, &destino, &contexto);
        vaga->desfecho.contextoDestino = contexto;
        if (vaga->desfecho.codigoInicio != PK_OK) {
            FecharMembroPkware(&livre->membro);
            vaga->estado = Pronto;
            continue;
        }
        livre->destino.destino = destino;
        livre->destino.contexto = contexto;
        vaga->estado = EmCurso;
        livre->ocupada = 1;
        livre->indice = j;
    }
}

// One piece of every member at work: read, decrypted side by side over
// their common length, handed out. A member that ends in a failure may
// take the others with it (Concluir), so each step looks again at which
// ways are still at work.
void Avancar(Adiantamento *a) {
    for (Via &v : a->vias) {
        if (!v.ocupada) continue;
        LerPedacoPkware(&v.membro);
        if (v.membro.terminado) Concluir(a, &v);
    }
    Via *juntas[Vias];
    ChavesPkware *chaves[Vias];
    unsigned char *bytes[Vias];
    int k = 0;
    size_t comum = (size_t)-1;
    for (Via &v : a->vias) {
        if (!v.ocupada) continue;
        juntas[k] = &v;
        chaves[k] = &v.membro.chaves;
        bytes[k] = v.membro.pedaco;
        if (v.membro.tamanhoPedaco < comum) comum = v.membro.tamanhoPedaco;
        k++;
    }
    if (k == 0) return;
    DecifrarPkwareVias(chaves, bytes, k, comum);
    for (int v = 0; v < k; v++) {
        if (!juntas[v]->ocupada) continue;
        MembroPkware *m = &juntas[v]->membro;
        DecifrarPkware(&m->chaves, m->pedaco + comum, m->tamanhoPedaco - comum);
        EntregarPedacoPkware(m);
        if (m->terminado) Concluir(a, juntas[v]);
    }
}

// A member that failed is reported as it is. The members read beside it
// are left to the pass: a failed read of the archive's file fails every
// member libzip has open at that moment, so they are read again, in their
// turn, with nothing else open.
void Concluir(Adiantamento *a, Via *v) {
    FecharMembroPkware(&v->membro);
    Vaga *vaga = &a->vagas[v->indice % Janela];
    vaga->desfecho.leitura = v->membro.r;
    const LeituraPkware *r = &v->membro.r;
    int falhou = r->erroAbertura || r->erroLeitura || r->erroDestino;
    if (a->resumir && !falhou) FinalizarMD5(&v->destino.md5, vaga->desfecho.resumo);
    vaga->estado = Pronto;
    v->ocupada = 0;
    if (falhou) DevolverAdiantados(a);
}

void Largar(Via *v) {
    FecharMembroPkware(&v->membro);
    v->ocupada = 0;
}

}  // namespace
