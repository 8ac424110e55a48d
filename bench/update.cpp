// Adding a 10 MB file to a media of about 200 MB through AtualizarMidiaZuvEx,
// against two peers measured in the same run: copying the media (cp) plus
// Info-ZIP's `zip -q -6 -P` of the new file into a copy of the media's
// archive part; and the peer that also does the update's checks: `unzip -t`
// of the old archive, `cp`, `zip -6 -P` appending the new file, `unzip -t`
// of the new archive and `md5sum` of it. Prints the times, both ratios
// (ours / peer) and the update's peak RSS.
#include <Vormelio.h>

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/scrambler.h"
#include "media/format.h"

static const char *Senha = "senha-bench";

static double Agora() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec + t.tv_nsec / 1e9;
}

static void Preencher(std::vector<unsigned char> &p, uint32_t semente, bool texto) {
    uint32_t x = semente;
    static const char *palavras[] = {"<nota>", "valor=", "1234,56", "</item>", " cliente ",
                                     "produto", "\r\n", "imposto", "<cnpj>", "00.000.000/0001-91"};
    size_t i = 0;
    while (i < p.size()) {
        x = x * 1103515245u + 12345u;
        if (texto) {
            const char *w = palavras[(x >> 16) % 10];
            for (; *w && i < p.size(); w++) p[i++] = (unsigned char)*w;
        } else {
            p[i++] = (unsigned char)(x >> 16);
        }
    }
}

static bool Gravar(const std::string &caminho, const std::vector<unsigned char> &b) {
    FILE *f = fopen(caminho.c_str(), "wb");
    if (!f) return false;
    bool ok = fwrite(b.data(), 1, b.size(), f) == b.size();
    return fclose(f) == 0 && ok;
}

static int Executar(const std::string &comando) {
    int s = system(comando.c_str());
    return WIFEXITED(s) ? WEXITSTATUS(s) : -1;
}

static char *P(const char *s) { return const_cast<char *>(s); }

// The update alone, in a process of its own so that its peak RSS is its
// own: the process's high-water mark (a forked child's usage counts the
// parent's pages until the exec) goes to the descriptor given.
static int SoAtualizar(const char *lista, const char *midia, int relato) {
    char msg[2000] = "";
    VormelioLong r = AtualizarMidiaZuvEx(P(lista), P(midia), nullptr, P("CL_PADRAO"), P("NFE"), P("bench"),
                                         P("CHAVE-BENCH"), P("1"), P("01"), P("02"), P("03"), P("SP"), nullptr,
                                         P(Senha), msg, sizeof msg);
    if (r != 0) fprintf(stderr, "update failed: %s\n", msg);
    FILE *f = fopen("/proc/self/status", "r");
    char linha[256];
    long pico = 0;
    while (f && fgets(linha, sizeof linha, f))
        if (strncmp(linha, "VmHWM:", 6) == 0) pico = atol(linha + 6);
    if (f) fclose(f);
    if (write(relato, &pico, sizeof pico) != (ssize_t)sizeof pico) return 1;
    return r == 0 ? 0 : 1;
}

static double AtualizarMedindo(const std::string &lista, const std::string &midia, long *picoKiB) {
    int canal[2];
    if (pipe(canal) != 0) return -1;
    double t0 = Agora();
    pid_t pid = fork();
    if (pid == 0) {
        close(canal[0]);
        std::string relato = std::to_string(canal[1]);
        execl("/proc/self/exe", "bench_update", "--atualizar", lista.c_str(), midia.c_str(), relato.c_str(),
              (char *)nullptr);
        _exit(127);
    }
    close(canal[1]);
    int status = 0;
    waitpid(pid, &status, 0);
    double t = Agora() - t0;
    *picoKiB = 0;
    if (read(canal[0], picoKiB, sizeof *picoKiB) != (ssize_t)sizeof *picoKiB) *picoKiB = -1;
    close(canal[0]);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
    return t;
}

int main(int argc, char **argv) {
    if (argc == 5 && strcmp(argv[1], "--atualizar") == 0) return SoAtualizar(argv[2], argv[3], atoi(argv[4]));

    const char *base = getenv("TMPDIR");
    std::string modelo = std::string(base && *base ? base : "/tmp") + "/bench-update-XXXXXX";
    std::vector<char> nome(modelo.begin(), modelo.end());
    nome.push_back('\0');
    if (!mkdtemp(nome.data())) {
        perror("mkdtemp");
        return 1;
    }
    std::string pasta = nome.data();

    // 46 files of 5 MB: document texts and incompressible scans and PDFs,
    // about 200 MB once packed.
    std::string lista;
    std::vector<unsigned char> bytes(5u << 20);
    for (int i = 0; i < 46; i++) {
        bool texto = i % 5 == 0;
        Preencher(bytes, 1000 + i, texto);
        std::string f = pasta + "/doc" + std::to_string(i) + (texto ? ".xml" : ".pdf");
        if (!Gravar(f, bytes)) return 1;
        lista += (lista.empty() ? "" : ";") + f + (texto ? ",xml," : ",pdf,") + std::to_string(i);
    }
    std::string midia = pasta + "/midia.zuv";
    char msg[2000] = "";
    fprintf(stderr, "generating the media...\n");
    if (VormelioEx(P(lista.c_str()), P(midia.c_str()), nullptr, P("CL_PADRAO"), P("NFE"), P("bench"),
                   P("CHAVE-BENCH"), P("1"), P("01"), P("02"), P("03"), P("SP"), nullptr, P(Senha), msg,
                   sizeof msg) != 0) {
        fprintf(stderr, "generation failed: %s\n", msg);
        return 1;
    }
    std::vector<unsigned char> novo(10u << 20);
    Preencher(novo, 77, false);
    std::string arquivoNovo = pasta + "/novo.pdf";
    if (!Gravar(arquivoNovo, novo)) return 1;

    // The archive part, for the peer.
    FILE *f = fopen(midia.c_str(), "rb");
    unsigned char cabecalho[TamCabecalhoMidia];
    if (!f || fread(cabecalho, 1, sizeof cabecalho, f) != sizeof cabecalho) return 1;
    fseek(f, 0, SEEK_END);
    int64_t tamanhoMidia = ftell(f);
    fclose(f);
    DesembaralharCabecalho(cabecalho);
    int32_t l1 = 0, l2 = 0;
    int64_t inicio = 0;
    if (LerPartesCabecalho(cabecalho, 0, tamanhoMidia, &l1, &l2, &inicio) != 0) return 1;
    std::string parte = pasta + "/parte.zip";
    if (Executar("tail -c +" + std::to_string(inicio + 1) + " " + midia + " > " + parte) != 0) return 1;
    printf("media: %.1f MB, archive part from byte %lld\n", tamanhoMidia / 1e6, (long long)inicio);

    // The media's full verification, which the update runs twice (on the old
    // media, and on the new one before it replaces the old).
    double t0 = Agora();
    if (DescompactaMidiaZuvEx(P(midia.c_str()), nullptr, nullptr, nullptr, nullptr, P(Senha), 0, nullptr, nullptr,
                              nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0, msg,
                              sizeof msg) != 0) {
        fprintf(stderr, "verification failed: %s\n", msg);
        return 1;
    }
    double verificacao = Agora() - t0;

    std::vector<double> nossos, pares, conferidos;
    long pico = 0;
    for (int rodada = 0; rodada < 3; rodada++) {
        std::string copia = pasta + "/copia.zuv", parteCopia = pasta + "/parte-copia.zip";
        if (Executar("cp " + midia + " " + copia + " && cp " + parte + " " + parteCopia + " && sync") != 0) return 1;
        long kib = 0;
        double t = AtualizarMedindo(arquivoNovo + ",pdf,99", copia, &kib);
        if (t < 0) return 1;
        nossos.push_back(t);
        pico = std::max(pico, kib);

        Executar("rm -f " + pasta + "/cp.zuv && sync");
        double t0 = Agora();
        if (Executar("cp " + midia + " " + pasta + "/cp.zuv") != 0) return 1;
        if (Executar("cd " + pasta + " && zip -q -6 -P " + Senha + " " + parteCopia + " novo.pdf") != 0) return 1;
        pares.push_back(Agora() - t0);

        // The checking peer, on fresh copies of the media and its archive part.
        if (Executar("rm -f " + pasta + "/cp.zuv && cp " + parte + " " + parteCopia + " && sync") != 0) return 1;
        t0 = Agora();
        if (Executar("unzip -qq -t -P " + std::string(Senha) + " " + parte) != 0) return 1;
        if (Executar("cp " + midia + " " + pasta + "/cp.zuv") != 0) return 1;
        if (Executar("cd " + pasta + " && zip -q -6 -P " + Senha + " " + parteCopia + " novo.pdf") != 0) return 1;
        if (Executar("unzip -qq -t -P " + std::string(Senha) + " " + parteCopia) != 0) return 1;
        if (Executar("md5sum " + parteCopia + " > /dev/null") != 0) return 1;
        conferidos.push_back(Agora() - t0);
    }
    std::sort(nossos.begin(), nossos.end());
    std::sort(pares.begin(), pares.end());
    std::sort(conferidos.begin(), conferidos.end());
    double nosso = nossos[1], par = pares[1], conferido = conferidos[1];
    printf("update: %.2f s (median of 3), cp + zip -6: %.2f s, ratio %.2f (target <= 1.5)\n", nosso, par, nosso / par);
    printf("unzip -t + cp + zip -6 + unzip -t + md5sum: %.2f s, ratio %.2f (target <= 0.75)\n", conferido,
           nosso / conferido);
    printf("of which two full verifications of the media: about %.2f s (%.2f x the peer)\n", 2 * verificacao,
           2 * verificacao / par);
    printf("update peak RSS: %.1f MiB (target <= 16)\n", pico / 1024.0);
    Executar("rm -rf " + pasta);
    return 0;
}
