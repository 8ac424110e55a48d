// A small host program: switches the diagnostic log on and writes lines;
// given an output name and input files, it also generates a media of them;
// files after a "+" are then added to it by an update, and every member is
// read back.
// Usage: vormelio-exemplo [log-folder [media input... [+ input...]]]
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
    int mais = argc;  // the "+" between the generation's and the update's files
    for (int i = 3; i < argc; i++)
        if (std::string(argv[i]) == "+") mais = i;
    if (argc > 3) {
        std::string lista;
        for (int i = 3; i < mais; i++) lista += std::string(argv[i]) + ",dat;";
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
    if (resultado == 0 && mais < argc - 1) {
        std::string lista;
        for (int i = mais + 1; i < argc; i++) lista += std::string(argv[i]) + ",dat,0;";
        char msg[1000] = "";
        resultado = (int)AtualizarMidiaZuvEx(&lista[0], argv[2], nullptr, (char *)"CL_PADRAO",
                                             (char *)"EXEMPLO", (char *)"exemplo", (char *)"chave-exemplo",
                                             (char *)"0", (char *)"01", (char *)"00", (char *)"01",
                                             (char *)"SP", nullptr, (char *)"senha-exemplo", msg, sizeof msg);
        if (resultado == 0)
            printf("media %s updated\n", argv[2]);
        else
            printf("media not updated: %s\n", msg);
        // Every member, old and new, read back through the reader.
        for (int i = 3; resultado == 0 && i < argc; i++) {
            if (i == mais) continue;
            std::string nome = argv[i];
            nome = nome.substr(nome.find_last_of("/\\") + 1);
            std::string destino = std::string(pasta) + "/" + nome + ".lido";
            resultado = (int)InfoMidiaZUV_ObterArquivo(argv[2], (char *)"CL_PADRAO", (char *)"EXEMPLO",
                                                       (char *)"chave-exemplo", (char *)"senha-exemplo",
                                                       &nome[0], &destino[0], msg, sizeof msg);
            if (resultado == 0)
                printf("member %s read back into %s\n", nome.c_str(), destino.c_str());
            else
                printf("member %s not read: %s\n", nome.c_str(), msg);
        }
    }
    EventoLog(0, (char *)"exemplo terminado");
    LigarLog(nullptr, 0);
    printf("log written in %s\n", pasta);
    return resultado;
}
