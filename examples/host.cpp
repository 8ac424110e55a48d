// A small host program: switches the diagnostic log on and writes lines.
#include <Vormelio.h>

#include <stdio.h>
#include <stdlib.h>

int main(int argc, char **argv) {
    const char *pasta = argc > 1 ? argv[1] : "/tmp";
    setenv("DIRLOG", pasta, 1);
    LigarLog((char *)"vormelio-exemplo", 3);
    EventoLog(3, (char *)"exemplo iniciado");
    EventoLog(0, (char *)"exemplo terminado");
    LigarLog(nullptr, 0);
    printf("log written in %s\n", pasta);
    return 0;
}
