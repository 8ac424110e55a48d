/*
 * Runs one generation through VormelioEx and takes the resulting media file apart, so that tests
 * can compare the message and each stored part. The reader unscrambles the header first, because
 * the lengths that locate the later parts are inside it. The other helpers list folders, make
 * repeatable test data and run unzip.
 */
#include "generation_support.h"

#include <dirent.h>
#include <string.h>

#include <algorithm>
#include <random>

#include "Vormelio.h"
#include "common/scrambler.h"

int Geracao::Executar() {
    char buffer[2000];
    memset(buffer, 'x', sizeof buffer);
    // The last byte ends the string even if the call writes no message.
    buffer[sizeof buffer - 1] = '\0';
    auto p = [](const char *s) { return const_cast<char *>(s); };
    int r = VormelioEx(p(lista), p(saida.c_str()), p(comprovante), p(classe), p(tipo), p(descricao),
                       p(chave), p(opcoes), p(maior), p(menor), p(revisao), p(uf), p(info), p(senha),
                       buffer, sizeof buffer);
    msg = buffer;
    return r;
}

static int Numero(const std::string &c, size_t deslocamento) {
    return atoi(c.substr(deslocamento, 9).c_str());
}

bool MidiaLida::Ler(const std::string &arquivo) {
    std::string tudo = LerArquivoInteiro(arquivo);
    if (tudo.size() < 895) return false;
    cabecalho = tudo.substr(0, 895);
    // The first 91 bytes are stored plain; the other 804 complete the 895.
    Decripto(&cabecalho[91], &cabecalho[91], 804);
    size_t l1 = (size_t)Numero(cabecalho, 785), l2 = (size_t)Numero(cabecalho, 826);
    // With l1 = 100 and l2 = 0 the archive starts at byte 995, so a shorter file is refused.
    if (895 + l1 + l2 > tudo.size()) return false;
    parametros = tudo.substr(895, l1);
    Decripto(&parametros[0], &parametros[0], (int32_t)l1);
    comprovante = tudo.substr(895 + l1, l2);
    if (l2) Decripto(&comprovante[0], &comprovante[0], (int32_t)l2);
    arquivoZip = tudo.substr(895 + l1 + l2);
    return true;
}

std::string FormaWindows(std::string caminho) {
    std::replace(caminho.begin(), caminho.end(), '/', '\\');
    return caminho;
}

std::vector<std::string> ConteudoPasta(const std::string &pasta) {
    std::vector<std::string> nomes;
    // A folder that cannot be opened gives the same empty list as an empty one.
    DIR *d = opendir(pasta.c_str());
    if (!d) return nomes;
    while (struct dirent *e = readdir(d))
        if (strcmp(e->d_name, ".") && strcmp(e->d_name, "..")) nomes.push_back(e->d_name);
    closedir(d);
    // readdir promises no order, and tests compare whole lists.
    std::sort(nomes.begin(), nomes.end());
    return nomes;
}

std::string BytesAleatorios(size_t n, unsigned semente) {
    // One seed gives the same bytes on every run.
    std::mt19937 g(semente);
    std::string s(n, '\0');
    for (auto &c : s) c = (char)(g() & 0xFF);
    return s;
}

std::string Unzip(const std::string &argumentos, int *status) {
    std::string saida;
    int r = ExecutarComando(std::string(PEER_UNZIP) + " " + argumentos + " 2>&1", &saida);
    if (status) *status = r;
    return saida;
}
