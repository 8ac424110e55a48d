// A small host program: switches the diagnostic log on and writes lines;
// given an output name and input files, it also generates a media of them.
// Usage: vormelio-exemplo [log-folder [media input...]]
#include <Vormelio.h>

#include <stdio.h>
#include <stdlib.h>

#include <string>

int main(int argc, char **argv) {
    const char *pasta = argc > 1 ? argv[1] : "/tmp";
    setenv("DIRLOG", pasta, 1);
    LigarLog((char *)"vormelio-exemplo", 3);
    EventoLog(3, (char *)"exemplo iniciado");
    int resultado = 0;
    if (argc > 3) {
        std::string lista;
        for (int i = 3; i < argc; i++) lista += std::string(argv[i]) + ",dat;";
        char versao[9] = "", msg[1000] = "";
        VersaoVormelio(versao, msg, sizeof msg);
        resultado = (int)VormelioEx(&lista[0], argv[2], nullptr, (char *)"CL_PADRAO", (char *)"EXEMPLO",
                                    (char *)"exemplo", (char *)"chave-exemplo", (char *)"0", (char *)"01",
                                    (char *)"00", (char *)"00", (char *)"SP", nullptr, (char *)"senha-exemplo",
                                    msg, sizeof msg);
        if (resultado == 0)
            printf("media %s written by version %s\n", argv[2], versao);
        else
            printf("media not written: %s\n", msg);
    }
    EventoLog(0, (char *)"exemplo terminado");
    LigarLog(nullptr, 0);
    printf("log written in %s\n", pasta);
    return resultado;
}
