// Encrypted members read on up to four threads: the decryption is serial
// within a member (every byte's key depends on the byte before), so only
// members side by side share the work.
#include "zip/zip_parallel_read.h"

#include <atomic>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "common/md5.h"
#include "platform/worker_threads.h"

namespace {

enum { MaxThreads = 4, TamBloco = 64 * 1024 };

struct Trabalho {
    const char *arquivo;
    int64_t inicio;
    const char *senha;
    const zip_uint64_t *indices;
    int quantidade;
    int comResumo;
    ResultadoParalelo *resultados;
    std::atomic<int> proximo;
};

int Resumir(void *contexto, char *bytes, size_t n) {
    AtualizarMD5(bytes, n, (ContextoMD5 *)contexto);
    return 0;
}

zip_t *AbrirCopia(const Trabalho *t) {
    zip_error_t erro;
    zip_error_init(&erro);
    zip_source_t *fonte = zip_source_file_create(t->arquivo, (zip_uint64_t)t->inicio, -1, &erro);
    zip_t *za = fonte ? zip_open_from_source(fonte, ZIP_RDONLY | ZIP_CHECKCONS, &erro) : nullptr;
    if (fonte && !za) zip_source_free(fonte);
    zip_error_fini(&erro);
    return za;
}

// Takes members one at a time until none is left; a thread that cannot
// open the archive takes none.
void Trabalhar(void *p) {
    Trabalho *t = (Trabalho *)p;
    zip_t *za = AbrirCopia(t);
    char *bloco = za ? (char *)malloc(TamBloco) : nullptr;
    if (!bloco) {
        if (za) zip_discard(za);
        return;
    }
    for (;;) {
        int k = t->proximo.fetch_add(1);
        if (k >= t->quantidade) break;
        ResultadoParalelo *r = &t->resultados[k];
        ContextoMD5 md5;
        IniciarMD5(&md5);
        r->tomado = LerMembroPkware(za, t->indices[k], t->senha, bloco, TamBloco,
                                    t->comResumo ? Resumir : nullptr, &md5, &r->leitura) == 0;
        if (!r->tomado) continue;
        if (r->leitura.erroAbertura) {
            snprintf(r->textoAbertura, sizeof r->textoAbertura, "%s", zip_error_strerror(zip_get_error(za)));
            zip_error_clear(za);
        } else if (t->comResumo && !r->leitura.erroLeitura && !r->leitura.erroDestino) {
            FinalizarMD5(&md5, r->resumo);
        }
    }
    free(bloco);
    zip_discard(za);
}

}  // namespace

int LerMembrosEmParalelo(const char *arquivoSistema, int64_t inicio, const char *senha,
                         const zip_uint64_t *indices, int quantidade, int comResumo,
                         ResultadoParalelo *resultados) {
    if (quantidade <= 0) return -1;
    memset(resultados, 0, sizeof *resultados * (size_t)quantidade);
    Trabalho t;
    t.arquivo = arquivoSistema;
    t.inicio = inicio;
    t.senha = senha;
    t.indices = indices;
    t.quantidade = quantidade;
    t.comResumo = comResumo;
    t.resultados = resultados;
    t.proximo.store(0);
    int threads = ProcessadoresDisponiveis();
    if (threads > MaxThreads) threads = MaxThreads;
    if (threads > quantidade) threads = quantidade;
    ExecutarEmParalelo(threads, Trabalhar, &t);
    // Every member taken was read whole; none taken: no thread could open the archive.
    return t.proximo.load() >= quantidade ? 0 : -1;
}
