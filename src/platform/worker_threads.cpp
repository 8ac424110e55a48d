// Worker threads on POSIX threads.
#include "platform/worker_threads.h"

#include <pthread.h>
#include <sched.h>
#include <unistd.h>

namespace {

// Runs one function on several threads at once, the caller's included, and counts the processors
// available for such work. Every thread gets the same contexto, so trabalho itself must divide the
// work and guard what it shares.
enum { MaxTrabalhadores = 16 };

struct Tarefa {
    void (*trabalho)(void *);
    void *contexto;
};

void *Rodar(void *p) {
    Tarefa *t = (Tarefa *)p;
    t->trabalho(t->contexto);
    return nullptr;
}

}  // namespace

int ExecutarEmParalelo(int quantidade, void (*trabalho)(void *), void *contexto) {
    if (quantidade > MaxTrabalhadores) quantidade = MaxTrabalhadores;
    // The started threads read this local through a pointer; the joins before the return keep it
    // alive for them.
    Tarefa tarefa = {trabalho, contexto};
    pthread_t threads[MaxTrabalhadores];
    int iniciadas = 0;
    // A thread that cannot be started leaves its share to the others.
    for (int k = 1; k < quantidade; k++)
        if (pthread_create(&threads[iniciadas], nullptr, Rodar, &tarefa) == 0) iniciadas++;
    trabalho(contexto);
    for (int k = 0; k < iniciadas; k++) pthread_join(threads[k], nullptr);
    // Asked for 4 with one failed start, this gives 3; a quantidade of 0 still gives 1.
    return iniciadas + 1;
}

int ProcessadoresDisponiveis(void) {
    cpu_set_t conjunto;
    if (sched_getaffinity(0, sizeof conjunto, &conjunto) == 0) {
        int n = CPU_COUNT(&conjunto);
        if (n > 0) return n;
    }
    long n = sysconf(_SC_NPROCESSORS_ONLN);
    return n > 0 ? (int)n : 1;
}
