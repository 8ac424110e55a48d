// Identity of the running process and of the calling thread.
#ifndef VORMELIO_PLATFORM_PROCESS_H
#define VORMELIO_PLATFORM_PROCESS_H

// The system id of the current process.
int ObterIdProcesso(void);
// The system id of the calling thread (unique among the system's threads).
int ObterIdThread(void);

#endif
