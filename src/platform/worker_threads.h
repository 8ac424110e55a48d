// Work shared out over threads: the calling thread works too, and the call
// returns when every thread has ended.
#ifndef VORMELIO_PLATFORM_WORKER_THREADS_H
#define VORMELIO_PLATFORM_WORKER_THREADS_H

// Runs trabalho(contexto) on up to quantidade threads at once, the caller's
// thread among them; the number of threads that ran it (at least 1).
int ExecutarEmParalelo(int quantidade, void (*trabalho)(void *), void *contexto);

// Processors the process may run on (at least 1).
int ProcessadoresDisponiveis(void);

#endif
