/*
 * Builds ZIP archives and whole media as byte strings, which a test can alter before writing them
 * to disk. MontarMidia fills a header from a MidiaTeste, has Parametros turn the lists into one
 * scrambled area, and joins header, parameters, receipt and archive in that order. LocalizarPartes
 * derives its offsets from the same Parametros and the same order, so a change to the layout must
 * be made in both.
 */
#include "support/media_builder.h"

#include <zip.h>

#include <cstring>
#include <stdexcept>

#include "common/md5.h"
#include "common/scrambler.h"
#include "media/format.h"
#include "support/fixtures.h"

std::string CriarZipTeste(const std::vector<MembroTeste> &membros, const std::string &senha,
                          bool guardar) {
    PastaTemporaria pasta;
    std::string caminho = pasta / "a.zip";
    int erro = 0;
    zip_t *za = zip_open(caminho.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &erro);
    if (!za) throw std::runtime_error("zip_open");
    for (const MembroTeste &m : membros) {
        // The last argument 0 leaves the buffer with the caller. libzip reads it as late as
        // zip_close, so membros must stay unchanged until then.
        zip_source_t *fonte = zip_source_buffer(za, m.bytes.data(), m.bytes.size(), 0);
        // ZIP_FL_ENC_RAW stores the name's bytes without guessing an encoding; ZIP_FL_OVERWRITE
        // makes a repeated name replace the earlier member.
        zip_int64_t i = zip_file_add(za, m.nome.c_str(), fonte, ZIP_FL_ENC_RAW | ZIP_FL_OVERWRITE);
        if (i < 0) throw std::runtime_error("zip_file_add");
        if (guardar) zip_set_file_compression(za, (zip_uint64_t)i, ZIP_CM_STORE, 0);
        if (!senha.empty() &&
            zip_file_set_encryption(za, (zip_uint64_t)i, ZIP_EM_TRAD_PKWARE, senha.c_str()) != 0)
            throw std::runtime_error("zip_file_set_encryption");
    }
    // Compression, encryption and writing happen here, so the file can be read back only
    // afterwards, and before pasta removes it.
    if (zip_close(za) != 0) throw std::runtime_error("zip_close");
    return LerArquivoInteiro(caminho);
}

static std::string Embaralhado(const std::string &bytes) {
    std::string saida(bytes.size(), '\0');
    Encripto(bytes.data(), &saida[0], (int32_t)bytes.size());
    return saida;
}

static std::string Parametros(const MidiaTeste &m) {
    std::string area;
    for (const std::string &lista : m.listas) {
        // These are borrowed pointers into m and lista, in the order of the record's lines; the
        // third is the receipt's path, or empty without a receipt.
        const char *valores[LinhasRegistroParametros] = {
            lista.c_str(), "midia.zuv", m.comprovante.empty() ? "" : "c:\\comprovante.txt",
            m.classe.c_str(), m.tipo.c_str(), "descricao", m.chave.c_str(), "00",
            m.versao[0].c_str(), m.versao[1].c_str(), m.versao[2].c_str(), "SP",
            m.infoAdicionais.c_str(), m.senha.c_str()};
        std::string registro((size_t)TamanhoRegistroParametros(valores), '\0');
        FormatarRegistroParametros(valores, &registro[0]);
        area += registro;
    }
    return Embaralhado(area);
}

std::string MontarMidia(const MidiaTeste &m, bool comEnvelope) {
    unsigned char cabecalho[TamCabecalhoMidia];
    IniciarCabecalho(cabecalho);
    GravarFixosCabecalho(cabecalho);
    GravarCampoTexto(cabecalho, CampoClasse, m.classe.c_str());
    GravarCampoTexto(cabecalho, CampoTipoDocumento, m.tipo.c_str());
    GravarCampoTexto(cabecalho, CampoChaveSeguranca, m.chave.c_str());
    GravarCampoTexto(cabecalho, CampoSenha, m.senha.c_str());
    GravarCampoTexto(cabecalho, CampoVersaoMaior, m.versao[0].c_str());
    GravarCampoTexto(cabecalho, CampoVersaoMenor, m.versao[1].c_str());
    GravarCampoTexto(cabecalho, CampoVersaoRevisao, m.versao[2].c_str());
    GravarCampoTexto(cabecalho, CampoInfoAdicionais, m.infoAdicionais.c_str());
    GravarCampoNumero(cabecalho, CampoTamanhoArquivo, (int64_t)m.zip.size());

    std::string area = Parametros(m);
    unsigned char resumo[16];
    GravarCampoNumero(cabecalho, CampoTamanhoParametros, (int64_t)area.size());
    // This digest covers the parameter area as stored, already scrambled, whereas the receipt's
    // digest below covers its plain bytes.
    GravarCampoResumo(cabecalho, CampoResumoParametros, CalcularMD5(area.data(), area.size(), resumo));
    if (!m.comprovante.empty()) {
        GravarCampoNumero(cabecalho, CampoTamanhoComprovante, (int64_t)m.comprovante.size());
        GravarCampoResumo(cabecalho, CampoResumoComprovante,
                          CalcularMD5(m.comprovante.data(), m.comprovante.size(), resumo));
    }
    GravarCampoResumo(cabecalho, CampoResumoArquivo, CalcularMD5(m.zip.data(), m.zip.size(), resumo));
    // The CRC comes after the last field is written. The plain copy for the envelope is then taken
    // before EmbaralharCabecalho scrambles the header in place.
    GravarCrcCabecalho(cabecalho);
    std::string plano((const char *)cabecalho, TamCabecalhoMidia);
    EmbaralharCabecalho(cabecalho);

    std::string midia;
    if (comEnvelope) {
        std::string envelope(TamEnvelopeMidia, 'E');
        envelope.replace(InicioCopiaCabecalhoEnvelope, TamCabecalhoMidia, plano);
        midia = envelope;
    }
    midia.append((const char *)cabecalho, TamCabecalhoMidia);
    midia += area;
    midia += Embaralhado(m.comprovante);
    midia += m.zip;
    return midia;
}

std::string EntradaDaLista(const std::string &caminho, const std::string &md5,
                         const std::string &certificado) {
    // A list whose text ends with ',' loses its last entry: no empty tail.
    if (md5.empty() && certificado.empty()) return caminho + ",xml";
    if (md5.empty()) return caminho + ",xml,0," + certificado;
    // An empty certificado still leaves its field, so the digest remains the fifth:
    // "a.xml,xml,0,,<md5>".
    return caminho + ",xml,0," + certificado + "," + md5;
}

PartesMidia LocalizarPartes(const MidiaTeste &m) {
    PartesMidia p;
    p.cabecalho = 0;
    p.parametros = TamCabecalhoMidia;
    p.comprovante = p.parametros + Parametros(m).size();
    // Scrambling keeps the length, so the plain receipt's size serves. Without a receipt,
    // comprovante and arquivo are the same offset.
    p.arquivo = p.comprovante + m.comprovante.size();
    p.fim = p.arquivo + m.zip.size();
    return p;
}
