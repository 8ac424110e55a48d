// Calls of the reader with named arguments, for the reading tests.
#ifndef VORMELIO_TEST_READING_SUPPORT_H
#define VORMELIO_TEST_READING_SUPPORT_H

#include <Vormelio.h>

#include <string>
#include <vector>

#include "support/fixtures.h"
#include "support/media_builder.h"

struct Leitura {
    std::string arquivo;
    const char *pasta = nullptr;
    const char *classe = nullptr;
    const char *tipo = nullptr;
    const char *chave = nullptr;
    const char *senha = nullptr;
    int envelope = 0;
    std::vector<char> *parametros = nullptr;   // area; its size is the room
    int tamanhoParametros = 0;
    const char *membro = nullptr;
    std::vector<char> *areaMembro = nullptr;   // area; its size is the room
    VormelioLong tamanhoMembro = 0;
    bool semTamanhoMembro = false;             // no pointer to the member's room
    std::vector<char> *comprovante = nullptr;
    VormelioLong tamanhoComprovante = 0;
    const char *destino = nullptr;
    char info[600] = {0};
    bool pedirInfo = false;
    char versao[16] = {0};
    int nivel = 0;                             // the call's log level
    std::string msg;

    VormelioLong Executar();
};

// The standard members of a media and a media holding them.
std::vector<MembroTeste> MembrosPadrao();
MidiaTeste MidiaPadrao(const std::vector<MembroTeste> &membros, bool comMd5 = true);

// What the process's log file gained since the mark was made (the file is
// named at its first open; a mark made before it counts from the start).
struct TrechoLog {
    size_t inicio;
    TrechoLog();
    std::string Novo() const;
};
// A pointer as the trace lines show it: the low 32 bits in hexadecimal.
std::string EnderecoLog(const void *p);

#endif
