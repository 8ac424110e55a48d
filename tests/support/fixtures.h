// Small helpers shared by the test programs.
#ifndef VORMELIO_TEST_FIXTURES_H
#define VORMELIO_TEST_FIXTURES_H

#include <string>
#include <vector>

// A fresh folder under the system's temporary folder, removed with all it holds.
struct PastaTemporaria {
    std::string caminho;
    PastaTemporaria();
    ~PastaTemporaria();
    std::string operator/(const std::string &nome) const { return caminho + "/" + nome; }
};

// A tmpfs of tamanho bytes mounted on a fresh folder (which needs root),
// unmounted at the end; filled up when cheio, so that every write to a file
// there fails with ENOSPC. montado is false, with the reason in motivo,
// where it cannot be mounted; tests then skip with that reason.
struct SistemaPequeno {
    std::string pasta;
    bool montado = false;
    std::string motivo;
    explicit SistemaPequeno(long long tamanho, bool cheio = false);
    ~SistemaPequeno();
    bool SomenteLeitura();  // remounts it read-only
    std::string operator/(const std::string &nome) const { return pasta + "/" + nome; }
};

std::string LerArquivoInteiro(const std::string &caminho);
void EscreverArquivoInteiro(const std::string &caminho, const std::string &bytes);
bool ArquivoExiste(const std::string &caminho);

// n bytes drawn from semente: any byte value, or, as texto, a few letters,
// digits and line ends that compress well.
std::string BytesTeste(size_t n, unsigned semente, bool texto);

// Runs a shell command; its exit status, and its output in saida when given.
int ExecutarComando(const std::string &comando, std::string *saida = nullptr);

// The text with the 16 drawn digits of every temporary's name ("G_Zuv_"
// and 16 hexadecimal digits) written as "G_Zuv_<hex>", so that messages
// naming temporaries compare with fixed texts.
std::string TemporarioNeutro(const std::string &texto);

// The names in pasta that begin with "G_Zuv_" (the temporaries of
// generation and update), sorted, taken once no call, in any process, holds
// the folder for its temporaries: what is listed was left behind. With
// esperar false, taken at once, the temporaries of running calls included.
std::vector<std::string> TemporariosDeixados(const std::string &pasta, bool esperar = true);

// The 32 lower-case hexadecimal characters of the MD5 of a string.
std::string Md5Hex(const std::string &bytes);

#endif
