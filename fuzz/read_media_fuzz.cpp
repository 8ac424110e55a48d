// Fuzz target of the media reader: each input becomes a media file, read
// through DescompactaMidiaZuvEx (all members into a folder, one member into
// memory) and TestaMidiaZuv.
//
// Input: one byte of mode, then the media's own bytes. Mode bit 0 clear:
// those bytes are the list text, a 0x00, the receipt, a 0x00 and the ZIP
// archive, and a sound header with the right lengths, digests and CRC is
// put in front, so the reader gets past its checks into the archive passes.
// Bit 0 set: the bytes are the whole file, as they come. Bit 1: the media
// leads with an envelope. Bit 2: a member is fetched into memory as well.
#include <Vormelio.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "common/md5.h"
#include "common/scrambler.h"
#include "media/format.h"

static std::string Pasta;

static std::string Embaralhar(const std::string &bytes) {
    std::string saida(bytes.size(), '\0');
    Encripto(bytes.data(), &saida[0], (int32_t)bytes.size());
    return saida;
}

static std::string MontarMidia(const std::string &lista, const std::string &comprovante,
                               const std::string &zip, bool envelope) {
    const char *valores[LinhasRegistroParametros] = {lista.c_str(), "m.zuv", "", "CL_PADRAO", "NFE",
                                                     "", "K", "00", "01", "02", "03", "", "", "senha"};
    std::string area((size_t)TamanhoRegistroParametros(valores), '\0');
    FormatarRegistroParametros(valores, &area[0]);
    area = Embaralhar(area);

    unsigned char cabecalho[TamCabecalhoMidia], resumo[16];
    IniciarCabecalho(cabecalho);
    GravarFixosCabecalho(cabecalho);
    GravarCampoTexto(cabecalho, CampoClasse, "CL_PADRAO");
    GravarCampoTexto(cabecalho, CampoSenha, "senha");
    GravarCampoNumero(cabecalho, CampoTamanhoParametros, (int64_t)area.size());
    GravarCampoResumo(cabecalho, CampoResumoParametros, CalcularMD5(area.data(), area.size(), resumo));
    if (!comprovante.empty()) {
        GravarCampoNumero(cabecalho, CampoTamanhoComprovante, (int64_t)comprovante.size());
        GravarCampoResumo(cabecalho, CampoResumoComprovante,
                          CalcularMD5(comprovante.data(), comprovante.size(), resumo));
    }
    GravarCampoResumo(cabecalho, CampoResumoArquivo, CalcularMD5(zip.data(), zip.size(), resumo));
    GravarCrcCabecalho(cabecalho);
    std::string midia;
    if (envelope) {
        midia.assign(TamEnvelopeMidia, ' ');
        midia.replace(InicioCopiaCabecalhoEnvelope, TamCabecalhoMidia,
                      std::string((const char *)cabecalho, TamCabecalhoMidia));
    }
    EmbaralharCabecalho(cabecalho);
    midia.append((const char *)cabecalho, TamCabecalhoMidia);
    return midia + area + Embaralhar(comprovante) + zip;
}

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    char modelo[] = "/tmp/vormelio-fuzz-XXXXXX";
    if (!mkdtemp(modelo)) abort();
    Pasta = modelo;
    setenv("DIRLOG", Pasta.c_str(), 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *dados, size_t tamanho) {
    if (tamanho < 1) return 0;
    uint8_t modo = dados[0];
    std::string resto((const char *)dados + 1, tamanho - 1);
    bool envelope = modo & 2;
    std::string midia;
    if (modo & 1) {
        midia = resto;
    } else {
        size_t fimLista = resto.find('\0');
        std::string lista = resto.substr(0, fimLista);
        std::string depois = fimLista == std::string::npos ? "" : resto.substr(fimLista + 1);
        size_t fimComprovante = depois.find('\0');
        std::string comprovante = depois.substr(0, fimComprovante);
        std::string zip = fimComprovante == std::string::npos ? "" : depois.substr(fimComprovante + 1);
        midia = MontarMidia(lista, comprovante, zip, envelope);
    }

    std::string arquivo = Pasta + "/m.zuv";
    std::string saida = Pasta + "/saida";
    std::error_code erro;
    std::filesystem::remove_all(saida, erro);
    std::filesystem::create_directory(saida, erro);
    FILE *f = fopen(arquivo.c_str(), "wb");
    if (!f) abort();
    fwrite(midia.data(), 1, midia.size(), f);
    fclose(f);

    char msg[400];
    char comprovante[64];
    VormelioLong tamComprovante = sizeof comprovante;
    DescompactaMidiaZuvEx((char *)arquivo.c_str(), (char *)saida.c_str(), nullptr, nullptr, nullptr,
                          (char *)"senha", envelope ? 1572 : 0, nullptr, nullptr, nullptr, nullptr,
                          nullptr, (VormelioLong *)comprovante, &tamComprovante, nullptr, nullptr,
                          nullptr, 0, msg, sizeof msg);
    if (modo & 4) {
        char area[256];
        VormelioLong tamArea = sizeof area;
        DescompactaMidiaZuvEx((char *)arquivo.c_str(), nullptr, nullptr, nullptr, nullptr,
                              (char *)"senha", envelope ? 1572 : 0, nullptr, nullptr, (char *)"a.txt",
                              area, &tamArea, nullptr, nullptr, nullptr, nullptr, nullptr, 0, msg,
                              sizeof msg);
        static ArquivosEntrada tabela[VORMELIO_MAX_ARQUIVOS];
        memset(tabela, 0, sizeof tabela);
        strcpy(tabela[0].Arquivo.Caminho, "a.txt");
        TestaMidiaZuv((char *)arquivo.c_str(), nullptr, nullptr, tabela, 0, msg, sizeof msg);
    }
    return 0;
}
