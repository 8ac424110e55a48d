// A small host program: generates a media of the given files, tests it,
// reads its additional information and version back, adds the files after a
// "+" by an update, and extracts every member into a folder.
// Usage: vormelio-exemplo log-folder media input... [+ input...]
#include <Vormelio.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

static char *Texto(const char *s) { return const_cast<char *>(s); }

static std::string NomeBase(const std::string &caminho) {
    return caminho.substr(caminho.find_last_of("/\\") + 1);
}

int main(int argc, char **argv) {
    if (argc < 4) {
        fprintf(stderr, "usage: %s log-folder media input... [+ input...]\n", argv[0]);
        return 2;
    }
    setenv("DIRLOG", argv[1], 1);
    LigarLog(Texto("vormelio-exemplo"), 3);
    EventoLog(3, Texto("exemplo iniciado"));

    char *midia = argv[2];
    std::vector<std::string> gerados, acrescentados;
    for (int i = 3; i < argc; i++) {
        if (strcmp(argv[i], "+") == 0 && acrescentados.empty() && !gerados.empty()) {
            for (i++; i < argc; i++) acrescentados.push_back(argv[i]);
            break;
        }
        gerados.push_back(argv[i]);
    }
    char senha[] = "senha-exemplo", chave[] = "chave-exemplo";
    char classe[] = "CL_PADRAO", tipo[] = "EXEMPLO";
    char msg[2000] = "";

    // Generation: each entry is "path,extension,number".
    std::string lista;
    for (const std::string &f : gerados) lista += f + ",dat,0;";
    char info[] = "media written by the example host";
    if (VormelioEx(&lista[0], midia, nullptr, classe, tipo, Texto("exemplo"), chave, Texto("0"),
                   Texto("01"), Texto("00"), Texto("00"), Texto("SP"), info, senha, msg,
                   sizeof msg) != 0) {
        printf("media not written: %s\n", msg);
        return 1;
    }
    printf("media %s written\n", midia);

    // Test: the media reads correctly and holds each file with its size.
    std::vector<ArquivosEntrada> tabela(VORMELIO_MAX_ARQUIVOS);
    memset(tabela.data(), 0, tabela.size() * sizeof(ArquivosEntrada));
    for (size_t i = 0; i < gerados.size() && i < tabela.size(); i++) {
        snprintf(tabela[i].Arquivo.Caminho, sizeof tabela[i].Arquivo.Caminho, "%s", gerados[i].c_str());
        FILE *f = fopen(gerados[i].c_str(), "rb");
        if (f) {
            fseek(f, 0, SEEK_END);
            tabela[i].Arquivo.Tamanho = ftell(f);
            fclose(f);
        }
    }
    if (TestaMidiaZuv(midia, classe, tipo, tabela.data(), 3, msg, sizeof msg) != 0) {
        printf("media test failed: %s\n", msg);
        return 1;
    }
    printf("media tested: %zu files with their sizes\n", gerados.size());

    // Additional information and version, read without the password.
    char adicionais[513] = "", versao[9] = "";
    if (InfoMidiaZUV_ObterInfoAdicionais(midia, classe, tipo, adicionais, versao, msg, sizeof msg) != 0) {
        printf("additional information not read: %s\n", msg);
        return 1;
    }
    std::string texto(adicionais);
    texto.erase(texto.find_last_not_of(' ') + 1);
    printf("document version %s, additional information \"%s\"\n", versao, texto.c_str());

    // Update: the files after "+" join the media.
    if (!acrescentados.empty()) {
        std::string novos;
        for (const std::string &f : acrescentados) novos += f + ",dat,0;";
        if (AtualizarMidiaZuvEx(&novos[0], midia, nullptr, classe, tipo, Texto("exemplo"), chave,
                                Texto("0"), Texto("01"), Texto("00"), Texto("01"), Texto("SP"),
                                nullptr, senha, msg, sizeof msg) != 0) {
            printf("media not updated: %s\n", msg);
            return 1;
        }
        printf("media updated with %zu file(s)\n", acrescentados.size());
    }

    // Extraction of every member into a folder beside the log.
    std::string pasta = std::string(argv[1]) + "/extraidos";
    std::string comando = "mkdir -p '" + pasta + "'";
    if (system(comando.c_str()) != 0) return 1;
    if (DescompactaMidiaZuvEx(midia, &pasta[0], classe, tipo, chave, senha, 0, nullptr, nullptr, nullptr,
                              nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 3, msg,
                              sizeof msg) != 0) {
        printf("members not extracted: %s\n", msg);
        return 1;
    }
    for (const std::vector<std::string> *grupo : {&gerados, &acrescentados})
        for (const std::string &f : *grupo) printf("member %s extracted into %s\n", NomeBase(f).c_str(), pasta.c_str());

    EventoLog(0, Texto("exemplo terminado"));
    LigarLog(nullptr, 0);
    printf("log written in %s\n", argv[1]);
    return 0;
}
