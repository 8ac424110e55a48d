// Helpers shared by the record file tests: the three record kinds behind one
// interface, and a fixture that starts each test with both files closed.
#ifndef VORMELIO_TEST_RECORD_FILES_SUPPORT_H
#define VORMELIO_TEST_RECORD_FILES_SUPPORT_H

#include <gtest/gtest.h>

#include <stdint.h>

#include <string>

#include "support/fixtures.h"

enum TipoRegistro { Cripto, Agenda, CriptoEx };

struct DescricaoTipo {
    TipoRegistro tipo;
    const char *nome;
    int tamanhoRegistro;
    int maximoLinha;
};

const DescricaoTipo &Descricao(TipoRegistro tipo);

// The 32 bytes of valor used by the extended writes: binary, with NUL bytes.
std::string ValorExemplo();

// Writes a line with the writer of the kind (valor and complemento only for
// the extended kind).
int Gravar(TipoRegistro tipo, const std::string &linha, char *msg, int tamMsg,
           const std::string &valor = ValorExemplo(), const char *complemento = "compl");

// Reads a line with the reader of the kind; the extended reader with digesto
// when one is given.
int Ler(TipoRegistro tipo, char *linha, int tam, char *msg, int tamMsg, int *lidos,
        char *digesto = nullptr);

// The scrambler run both ways as a test sees it.
std::string Embaralhar(const std::string &claro);
std::string Desembaralhar(const std::string &embaralhado);

class ArquivosCriptoTeste : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Sets the volume serial that the family holds (0 = fetch again).
    void FixarSerie(uint32_t serie);

    // Creates path, writes the lines with the kind's writer and closes it.
    void GravarArquivo(TipoRegistro tipo, const std::string &caminho,
                       const std::vector<std::string> &linhas);

    PastaTemporaria pasta;
    char msg[512] = "";
    uint32_t serieOriginal = 0;
};

#endif
