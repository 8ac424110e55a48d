/*
 * Gives the record file tests one way to write and read each record type, and a fixture that keeps
 * one test from disturbing the next. Gravar and Ler pass on to the call for the type, which works
 * on the process-wide ArquivosCripto, so a file must be created or opened first. GravarArquivo
 * covers the whole path of create, write and close. The fixture closes both files and puts the
 * volume serial back around each test.
 */
#include "record_files_support.h"

#include "Vormelio.h"
#include "common/scrambler.h"
#include "recordfiles/record_files.h"

// The table is indexed by the enum value, so its rows must keep the order of TipoRegistro. The
// numbers are the record size and the longest line.
const DescricaoTipo &Descricao(TipoRegistro tipo) {
    static const DescricaoTipo tipos[] = {
        {Cripto, "RegistroCripto", 256, 255},
        {Agenda, "RegistroAgenda", 260, 255},
        {CriptoEx, "RegistroCriptoEx", 256, 203},
    };
    return tipos[tipo];
}

std::string ValorExemplo() {
    std::string valor;
    for (int i = 0; i < 32; i++) valor += (char)(i * 37 % 256);  // starts with a NUL
    return valor;
}

int Gravar(TipoRegistro tipo, const std::string &linha, char *msg, int tamMsg,
           const std::string &valor, const char *complemento) {
    // The calls take a writable pointer and no length, so they get a copy, and a NUL inside linha
    // would end the line.
    std::string copia = linha;
    switch (tipo) {
    case Cripto: return GravarArquivoEncripto(&copia[0], msg, tamMsg);
    case Agenda: return GravarArquivoAgenda(&copia[0], msg, tamMsg);
    case CriptoEx: {
        std::string v = valor, c = complemento;
        return GravarArquivoEncriptoEx(&copia[0], (unsigned char *)&v[0], &c[0], msg, tamMsg);
    }
    }
    // A value the tests do not expect from any call, so an unknown type shows up as a failure.
    return -99;
}

int Ler(TipoRegistro tipo, char *linha, int tam, char *msg, int tamMsg, int *lidos,
        char *digesto) {
    switch (tipo) {
    case Cripto: return LerArquivoCripto(linha, tam, msg, tamMsg, lidos);
    case Agenda: return LerArquivoAgenda(linha, tam, msg, tamMsg, lidos);
    case CriptoEx: return LerArquivoCriptoEx(linha, tam, msg, tamMsg, lidos, digesto, nullptr);
    }
    return -99;
}

std::string Embaralhar(const std::string &claro) {
    std::string saida(claro.size(), '\0');
    Encripto(claro.data(), &saida[0], (int32_t)claro.size());
    return saida;
}

std::string Desembaralhar(const std::string &embaralhado) {
    std::string saida(embaralhado.size(), '\0');
    Decripto(embaralhado.data(), &saida[0], (int32_t)embaralhado.size());
    return saida;
}

void ArquivosCriptoTeste::SetUp() {
    FecharArquivoCripto();
    FecharArquivoEncripto();
    serieOriginal = ArquivosCripto.numeroSerie;
    // A fixed serial, so agenda tests do not depend on the machine's volume.
    ArquivosCripto.numeroSerie = 0x1234ABCDu;
}

// Also runs when a failed ASSERT leaves a test early, so tests need not close their files on every
// path.
void ArquivosCriptoTeste::TearDown() {
    FecharArquivoCripto();
    FecharArquivoEncripto();
    ArquivosCripto.numeroSerie = serieOriginal;
}

void ArquivosCriptoTeste::FixarSerie(uint32_t serie) { ArquivosCripto.numeroSerie = serie; }

void ArquivosCriptoTeste::GravarArquivo(TipoRegistro tipo, const std::string &caminho,
                                        const std::vector<std::string> &linhas) {
    std::string nome = caminho;
    // A failed ASSERT returns from this helper only: the calling test goes on, with the failure
    // already recorded.
    ASSERT_EQ(0, CriarArquivoEncripto(&nome[0], msg, sizeof msg)) << msg;
    for (const std::string &linha : linhas)
        ASSERT_EQ(0, Gravar(tipo, linha, msg, sizeof msg)) << msg;
    FecharArquivoEncripto();
}
