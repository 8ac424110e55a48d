/*
 * Builds media for the update tests, runs the update on them and takes the results apart. A test's
 * members become a zip and a matching list, which MontarMidia turns into the bytes of a media
 * file. Afterwards a test can read a member back through the library's own reader, or have the
 * file split into its areas by the lengths in its header. Failures come back as a marker text or
 * as empty parts, so the tests' own comparisons report them.
 */
#include "update_support.h"

#include <string.h>

#include <random>

#include "common/scrambler.h"
#include "media/format.h"

int Atualizacao::Executar() { return Executar(&AtualizarMidiaZuvEx); }

int Atualizacao::Executar(decltype(&AtualizarMidiaZuvEx) funcao) {
    char texto[2000];
    // The buffer starts full of 'X', so an empty message afterwards was written by the call and is
    // not a leftover of the buffer's first state.
    memset(texto, 'X', sizeof texto);
    auto p = [](const char *s) { return const_cast<char *>(s); };
    int r = funcao(p(lista.c_str()), p(midia.c_str()), p(comprovante), p(classe), p(tipo), p(descricao),
                   p(chave), p(opcoes), p(versao[0]), p(versao[1]), p(versao[2]), p(uf), p(info),
                   p(senha), texto, (int)sizeof texto);
    msg = texto;
    return r;
}

MidiaTeste MidiaComMembros(const std::vector<MembroTeste> &membros, const std::string &senha) {
    MidiaTeste m;
    m.senha = senha;
    std::string lista;
    // Members a.txt and b.bin give "a.txt,xml;b.bin,xml": the separator goes before each entry but
    // the first.
    for (const MembroTeste &x : membros) lista += (lista.empty() ? "" : ";") + x.nome + ",xml";
    m.listas = {lista};
    m.zip = CriarZipTeste(membros, senha);
    return m;
}

void GravarMidia(const std::string &caminho, const MidiaTeste &m) {
    EscreverArquivoInteiro(caminho, MontarMidia(m));
}

std::string LerMembroMidia(const std::string &midia, const std::string &nome, const char *senha,
                           std::string *msg) {
    PastaTemporaria pasta;
    std::string destino = pasta / "membro";
    char texto[1000] = "";
    auto p = [](const char *s) { return const_cast<char *>(s); };
    VormelioLong r = InfoMidiaZUV_ObterArquivo(p(midia.c_str()), p("CL_PADRAO"), p("NFE"), p("CHAVE-123"),
                                               p(senha), p(nome.c_str()), p(destino.c_str()), texto,
                                               (int)sizeof texto);
    if (msg) *msg = texto;
    // The marker keeps a failed read apart from a member that is truly empty.
    if (r != 0) return "<falhou>";
    return LerArquivoInteiro(destino);
}

PartesLidas LerPartes(const std::string &midia) {
    std::string bytes = LerArquivoInteiro(midia);
    PartesLidas p;
    if (bytes.size() < TamCabecalhoMidia) return p;
    unsigned char cabecalho[TamCabecalhoMidia];
    memcpy(cabecalho, bytes.data(), TamCabecalhoMidia);
    DesembaralharCabecalho(cabecalho);
    p.cabecalho.assign((const char *)cabecalho, TamCabecalhoMidia);
    int32_t l1 = 0, l2 = 0;
    int64_t inicio = 0;
    // A header that does not parse leaves only cabecalho filled; a file shorter than a header
    // leaves all four parts empty.
    if (LerPartesCabecalho(cabecalho, 0, (int64_t)bytes.size(), &l1, &l2, &inicio) != 0) return p;
    p.parametros.resize((size_t)l1);
    Decripto(bytes.data() + TamCabecalhoMidia, &p.parametros[0], l1);
    p.comprovante.resize((size_t)l2);
    Decripto(bytes.data() + TamCabecalhoMidia + l1, &p.comprovante[0], l2);
    p.arquivo = bytes.substr((size_t)inicio);
    return p;
}

std::string BytesAleatorios(size_t tamanho, unsigned semente) {
    std::mt19937 gerador(semente);
    std::string s(tamanho, '\0');
    for (char &c : s) c = (char)(gerador() & 0xff);
    return s;
}
