// Benchmark of media generation: media with a password are generated from
// ~200 MB of mixed files (large text files, large already-compressed files
// with and without a stored suffix, large binaries, and 2,000 small files
// in media of 100 entries each), against, in the same run and on the same
// groups of files, Info-ZIP's zip told to store the library's own stored
// suffixes (zip -q -n <suffixes> -6 -P), md5sum of its archive and
// unzip -qq -t -P of it: the peer that makes the same archive, takes its
// digest and tests it. Prints both times, the ratio against that peer and
// against zip alone, and the generation's peak RSS.
// Usage: bench_generate [megabytes]
#include <Vormelio.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "zip/zip_build.h"

static const char Senha[] = "senha-do-bench";

static double Agora() {
    struct timeval t;
    gettimeofday(&t, nullptr);
    return t.tv_sec + t.tv_usec / 1e6;
}

enum Tipo { Texto, Incompressivel, Binario };

// Writes a file of tamanho bytes in 1 MB pieces: text of words, bytes that
// do not compress, or a binary of short repeated runs among random bytes.
static void Escrever(const std::string &caminho, size_t tamanho, int semente, Tipo tipo) {
    FILE *f = fopen(caminho.c_str(), "wb");
    std::vector<char> bloco(1 << 20);
    uint64_t x = 0x9E3779B97F4A7C15ull * (uint64_t)(semente + 1);
    static const char *palavras[] = {"<item>", "valor", "1234,56", "</item>\n", "nota ", "fiscal ",
                                     "cliente ", "2026-12-26 "};
    while (tamanho > 0) {
        size_t n = tamanho < bloco.size() ? tamanho : bloco.size();
        size_t k = 0;
        while (k < n) {
            x ^= x << 13, x ^= x >> 7, x ^= x << 17;
            if (tipo == Texto) {
                for (const char *p = palavras[x % 8]; *p && k < n; p++) bloco[k++] = *p;
            } else if (tipo == Incompressivel || x % 4 != 0) {
                for (int b = 0; b < 8 && k < n; b++) bloco[k++] = (char)(x >> (8 * b));
            } else {
                for (int b = 0; b < 24 && k < n; b++) bloco[k++] = (char)(b & 3);
            }
        }
        fwrite(bloco.data(), 1, n, f);
        tamanho -= n;
    }
    fclose(f);
}

// Runs a command; seconds, and peak RSS in KiB.
static double Executar(const std::vector<std::string> &args, long *rss) {
    double inicio = Agora();
    pid_t pid = fork();
    if (pid == 0) {
        std::vector<char *> v;
        for (const std::string &a : args) v.push_back((char *)a.c_str());
        v.push_back(nullptr);
        int nulo = open("/dev/null", O_WRONLY);
        dup2(nulo, 1);
        execvp(v[0], v.data());
        _exit(127);
    }
    int status;
    struct rusage uso;
    wait4(pid, &status, 0, &uso);
    double t = Agora() - inicio;
    if (rss) *rss = uso.ru_maxrss;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        fprintf(stderr, "%s failed\n", args[0].c_str());
        exit(1);
    }
    return t;
}

static int Gerar(const char *lista, const char *midia) {
    char msg[1000];
    VormelioLong r = VormelioEx((char *)lista, (char *)midia, nullptr, (char *)"CL_PADRAO", (char *)"NFE",
                                (char *)"bench", (char *)"chave", (char *)"0", (char *)"01", (char *)"00",
                                (char *)"00", (char *)"SP", nullptr, (char *)Senha, msg, sizeof msg);
    if (r != 0) fprintf(stderr, "generation failed: %s\n", msg);
    return (int)r;
}

int main(int argc, char **argv) {
    if (argc == 4 && strcmp(argv[1], "gerar") == 0) return Gerar(argv[2], argv[3]);
    int megabytes = argc > 1 ? atoi(argv[1]) : 200;
    char modelo[] = "/tmp/vormelio-bench-XXXXXX";
    if (!mkdtemp(modelo)) return 1;
    std::string pasta = modelo;

    // Groups of files: one of the large files, twenty of 100 small ones.
    // Of the large files, 8 are text, 4 already-compressed files with a
    // stored suffix, 4 without one, and 4 binaries.
    std::vector<std::vector<std::string>> grupos(1);
    const int grandes = 20, pequenos = 2000;
    size_t tamanhoPequeno = 8 * 1024;
    size_t tamanhoGrande = ((size_t)megabytes * 1024 * 1024 - pequenos * tamanhoPequeno) / grandes;
    for (int i = 0; i < grandes; i++) {
        static const struct {
            Tipo tipo;
            const char *sufixo;
        } tipos[] = {{Texto, ".xml"}, {Incompressivel, ".zip"}, {Texto, ".txt"},
                     {Incompressivel, ".jpg"}, {Binario, ".dll"}};
        Tipo tipo = tipos[i % 5].tipo;
        std::string nome = pasta + "/grande" + std::to_string(i) + tipos[i % 5].sufixo;
        Escrever(nome, tamanhoGrande, i, tipo);
        grupos[0].push_back(nome);
    }
    for (int i = 0; i < pequenos; i++) {
        if (i % 100 == 0) grupos.emplace_back();
        std::string nome = pasta + "/p" + std::to_string(i) + ".txt";
        Escrever(nome, tamanhoPequeno / 2 + (size_t)(i * 37) % tamanhoPequeno, 1000 + i,
                 i % 3 != 0 ? Texto : Incompressivel);
        grupos.back().push_back(nome);
    }

    double melhorNosso = 1e9, melhorDeles = 1e9, melhorZip = 1e9;
    long rss = 0, rssDeles = 0;
    for (int rodada = 0; rodada < 3; rodada++) {
        Executar({"sh", "-c", "rm -f " + pasta + "/*.zuv " + pasta + "/*.zip.peer"}, nullptr);
        double nosso = 0, deles = 0, soZip = 0;
        for (size_t g = 0; g < grupos.size(); g++) {
            std::string lista;
            for (const std::string &f : grupos[g]) lista += f + ",dat;";
            std::string midia = pasta + "/m" + std::to_string(g) + ".zuv";
            long r;
            nosso += Executar({argv[0], "gerar", lista, midia}, &r);
            if (r > rss) rss = r;
            std::string zip = pasta + "/z" + std::to_string(g) + ".zip.peer";
            std::vector<std::string> comando = {"zip", "-q", "-n", SufixosArmazenados, "-6",
                                                "-P",  Senha, "-j", zip};
            comando.insert(comando.end(), grupos[g].begin(), grupos[g].end());
            long r1, r2, r3;
            double tZip = Executar(comando, &r1);
            soZip += tZip;
            deles += tZip + Executar({"md5sum", zip}, &r2) +
                     Executar({"unzip", "-qq", "-t", "-P", Senha, zip}, &r3);
            long maior = r1 > r2 ? (r1 > r3 ? r1 : r3) : (r2 > r3 ? r2 : r3);
            if (maior > rssDeles) rssDeles = maior;
        }
        if (nosso < melhorNosso) melhorNosso = nosso;
        if (deles < melhorDeles) melhorDeles = deles;
        if (soZip < melhorZip) melhorZip = soZip;
    }
    printf("%d MB: %d large files (text, compressed with and without a stored suffix, binaries) in one "
           "media, %d small files in %zu media\n",
           megabytes, grandes, pequenos, grupos.size() - 1);
    printf("VormelioEx (archive, digests, write, self-test):       %.2f s\n", melhorNosso);
    printf("zip -q -n %s -6 -P + md5sum + unzip -qq -t -P: %.2f s\n", SufixosArmazenados, melhorDeles);
    printf("zip -q -n %s -6 -P alone:                      %.2f s\n", SufixosArmazenados, melhorZip);
    printf("time ratio against zip + md5sum + unzip -t: %.2f\n", melhorNosso / melhorDeles);
    printf("time ratio against zip alone:               %.2f\n", melhorNosso / melhorZip);
    printf("peak RSS: %.1f MiB (peers: %.1f MiB)\n", rss / 1024.0, rssDeles / 1024.0);
    Executar({"rm", "-rf", pasta}, nullptr);
    return 0;
}
