// Media made in a test: a ZIP archive written with libzip (or taken as
// given), wrapped in header, parameter area and receipt through the format
// module, so the reader's checks can be met or broken one at a time.
#ifndef VORMELIO_TEST_MEDIA_BUILDER_H
#define VORMELIO_TEST_MEDIA_BUILDER_H

#include <string>
#include <vector>

struct MembroTeste {
    std::string nome;    // stored name, as the archive keeps it
    std::string bytes;
};

// The archive of the members, encrypted with traditional PKWARE encryption
// when a password is given; deflated, or stored when guardar is true.
std::string CriarZipTeste(const std::vector<MembroTeste> &membros, const std::string &senha,
                          bool guardar = false);

struct MidiaTeste {
    std::string classe = "CL_PADRAO";
    std::string tipo = "NFE";
    std::string chave = "CHAVE-123";
    std::string senha = "segredo";
    std::string versao[3] = {"01", "02", "03"};
    std::string infoAdicionais = "informacao adicional";
    std::vector<std::string> listas;   // line 1 of each 14-line record
    std::string comprovante;           // empty: no receipt
    std::string zip;                   // the archive part
};

// The media's bytes (header, parameter area, receipt, archive), optionally
// behind a 1572-byte envelope that carries the plain header copy.
std::string MontarMidia(const MidiaTeste &m, bool comEnvelope = false);

// One list entry "path,xml,0,<cert>,<md5>" for a member.
std::string EntradaDaLista(const std::string &caminho, const std::string &md5 = "",
                         const std::string &certificado = "");

// Offsets of the parts in a media built without envelope.
struct PartesMidia {
    size_t cabecalho, parametros, comprovante, arquivo, fim;
};
PartesMidia LocalizarPartes(const MidiaTeste &m);

#endif
