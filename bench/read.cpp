// Benchmark of media reading: a ~200 MB media (40 members, half of them
// incompressible, every member with an expected MD5), in the same run:
// - read and extract all (DescompactaMidiaZuvEx: digests, test, verify,
//   extract) against md5sum of the media plus unzip -qq -o -d of its
//   archive part, the peer that hands out the same bytes and checks the
//   archive's digest; the ratio against md5sum + unzip -t + unzip -d is
//   printed beside it;
// - TestaMidiaZuv against unzip -qq -t.
// Each time is the best of three rounds. Prints the ratios and the peak RSS.
// Usage: bench_read [megabytes]
#include <Vormelio.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zip.h>

#include <string>
#include <vector>

#include "common/md5.h"
#include "common/scrambler.h"
#include "media/format.h"

// Builds one media by hand, reads it through the library and with command-line tools, and compares
// the two extracted folders. The program starts itself again with "ler" or "testar", so each
// library call runs in its own process and its time and peak memory are taken just as the peers'
// are. main writes the archive with libzip, puts a scrambled header and parameter record in front
// of it, then loops over the rounds. The record and the archive's digest must be final before the
// header is completed.
static const char Senha[] = "senha-do-bench";

// Odd members take one byte from each xorshift step; even ones are strings of words, cut off
// mid-word if needed to give exactly tamanho bytes. The seed must not be zero, since xorshift
// would then stay at zero; i + 1 avoids that for member 0.
static std::string Conteudo(int i, size_t tamanho) {
    std::string s(tamanho, '\0');
    uint64_t x = 0x9E3779B97F4A7C15ull * (uint64_t)(i + 1);
    if (i % 2) {
        for (size_t k = 0; k < tamanho; k++) {
            x ^= x << 13, x ^= x >> 7, x ^= x << 17;
            s[k] = (char)x;
        }
    } else {
        static const char *palavras[] = {"<item>", "valor", "1234,56", "</item>\n", "nota ", "fiscal "};
        size_t k = 0;
        while (k < tamanho) {
            x ^= x << 13, x ^= x >> 7, x ^= x << 17;
            const char *p = palavras[x % 6];
            for (; *p && k < tamanho; p++) s[k++] = *p;
        }
    }
    return s;
}

static double Agora() {
    struct timeval t;
    gettimeofday(&t, nullptr);
    return t.tv_sec + t.tv_usec / 1e6;
}

// Runs a command line through the shell or argv; seconds, and peak RSS in KiB.
static double Executar(const std::vector<std::string> &args, long *rss) {
    double inicio = Agora();
    pid_t pid = fork();
    if (pid == 0) {
        std::vector<char *> v;
        for (const std::string &a : args) v.push_back((char *)a.c_str());
        v.push_back(nullptr);
        // Standard output is discarded, while standard error stays visible so that a tool's own
        // message is seen.
        int nulo = open("/dev/null", 1);
        dup2(nulo, 1);
        execvp(v[0], v.data());
        // Reached when execvp fails. _exit leaves the stdio buffers copied from the parent
        // unflushed, so pending output is not printed twice.
        _exit(127);
    }
    int status;
    struct rusage uso;
    // wait4 reports the usage of this one child; getrusage with RUSAGE_CHILDREN would give the
    // largest of all children so far.
    wait4(pid, &status, 0, &uso);
    double t = Agora() - inicio;
    if (rss) *rss = uso.ru_maxrss;
    int codigo = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // unzip exits with 1 when it finished with warnings only, so that counts as success. A child
    // killed by a signal gets -1 and ends the benchmark.
    if (codigo != 0 && !(codigo == 1 && args[0] == "unzip")) {
        fprintf(stderr, "%s failed with %d\n", args[0].c_str(), codigo);
        exit(1);
    }
    return t;
}

static const int Membros = 40;

// The suffix follows the parity used by Conteudo: odd members are the incompressible ones. main
// and Testar both take names from here, so the archive, the record and the table agree.
static std::string NomeMembro(int i) { return "doc" + std::to_string(i) + (i % 2 ? ".bin" : ".xml"); }

// TestaMidiaZuv with the table of the members, each of tamanho bytes.
static int Testar(const char *midia, long long tamanho) {
    // The table has its full length although only the first 40 entries are filled; the vector
    // leaves the rest empty.
    std::vector<ArquivosEntrada> tabela(VORMELIO_MAX_ARQUIVOS);
    for (int i = 0; i < Membros; i++) {
        snprintf(tabela[i].Arquivo.Caminho, sizeof tabela[i].Arquivo.Caminho, "c:\\docs\\%s",
                 NomeMembro(i).c_str());
        tabela[i].Arquivo.Tamanho = tamanho;
    }
    char msg[1000];
    VormelioLong r = TestaMidiaZuv((char *)midia, nullptr, nullptr, tabela.data(), 0, msg, sizeof msg);
    if (r != 0) fprintf(stderr, "test failed (%d): %s\n", r, msg);
    return r;
}

static int Ler(const char *midia, const char *pasta) {
    char msg[1000];
    VormelioLong r = DescompactaMidiaZuvEx((char *)midia, (char *)pasta, nullptr, nullptr, nullptr,
                                           (char *)Senha, 0, nullptr, nullptr, nullptr, nullptr,
                                           nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0,
                                           msg, sizeof msg);
    if (r != 0) fprintf(stderr, "reading failed (%d): %s\n", r, msg);
    return r;
}

int main(int argc, char **argv) {
    // The child modes are handled before the temporary folder is made, so a child creates none of
    // its own.
    if (argc == 4 && strcmp(argv[1], "ler") == 0) return Ler(argv[2], argv[3]);
    if (argc == 4 && strcmp(argv[1], "testar") == 0) return Testar(argv[2], atoll(argv[3]));
    int megabytes = argc > 1 ? atoi(argv[1]) : 200;
    char modelo[] = "/tmp/vormelio-bench-XXXXXX";
    if (!mkdtemp(modelo)) return 1;
    std::string pasta = modelo;

    // The archive, written with libzip: deflated and encrypted.
    const int membros = Membros;
    // For 200 MB this is 209,715,200 / 40 = 5,242,880 bytes a member, before compression.
    size_t tamanho = (size_t)megabytes * 1024 * 1024 / membros;
    std::string zipCaminho = pasta + "/arquivo.zip", lista;
    int erro = 0;
    zip_t *za = zip_open(zipCaminho.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &erro);
    // zip_source_buffer keeps a pointer and copies nothing, and libzip reads the data in
    // zip_close. The vector therefore has its final size from the start, and is cleared only after
    // the archive is closed.
    std::vector<std::string> conteudos(membros);
    for (int i = 0; i < membros; i++) {
        conteudos[i] = Conteudo(i, tamanho);
        std::string nome = NomeMembro(i);
        zip_source_t *fonte = zip_source_buffer(za, conteudos[i].data(), conteudos[i].size(), 0);
        zip_int64_t k = zip_file_add(za, nome.c_str(), fonte, 0);
        if (i % 2) zip_set_file_compression(za, (zip_uint64_t)k, ZIP_CM_STORE, 0);
        zip_file_set_encryption(za, (zip_uint64_t)k, ZIP_EM_TRAD_PKWARE, Senha);
        unsigned char d[16];
        char hex[33];
        FormatarResumoMD5(CalcularMD5(conteudos[i].data(), conteudos[i].size(), d), hex);
        // Entries are joined by semicolons, with none before the first. Member 1 adds
        // ";c:\docs\doc1.bin,xml,0,," followed by its MD5 in hex, taken over the uncompressed
        // content.
        lista += (i ? ";" : "") + ("c:\\docs\\" + nome) + ",xml,0,," + hex;
    }
    if (zip_close(za) != 0) return 1;
    conteudos.clear();

    // The media around it.
    FILE *z = fopen(zipCaminho.c_str(), "rb");
    ContextoMD5 ctx;
    IniciarMD5(&ctx);
    std::vector<char> bloco(1 << 20);
    size_t n;
    while ((n = fread(bloco.data(), 1, bloco.size(), z)) > 0) AtualizarMD5(bloco.data(), n, &ctx);
    unsigned char resumoZip[16], resumo[16];
    FinalizarMD5(&ctx, resumoZip);
    const char *valores[LinhasRegistroParametros] = {lista.c_str(), "m.zuv", "", "CL_PADRAO", "NFE", "",
                                                     "K", "00", "01", "00", "00", "", "", Senha};
    // The record is measured first and then formatted into a buffer of exactly that size.
    std::string area((size_t)TamanhoRegistroParametros(valores), '\0');
    FormatarRegistroParametros(valores, &area[0]);
    // Scrambled in place with its length unchanged. The size and digest put in the header below
    // are those of the scrambled bytes, so this step must come before them.
    Encripto(area.data(), &area[0], (int32_t)area.size());
    unsigned char cabecalho[TamCabecalhoMidia];
    IniciarCabecalho(cabecalho);
    GravarFixosCabecalho(cabecalho);
    GravarCampoTexto(cabecalho, CampoClasse, "CL_PADRAO");
    GravarCampoTexto(cabecalho, CampoSenha, Senha);
    GravarCampoNumero(cabecalho, CampoTamanhoParametros, (int64_t)area.size());
    GravarCampoResumo(cabecalho, CampoResumoParametros, CalcularMD5(area.data(), area.size(), resumo));
    // This digest covers the archive part alone, without the header and the record.
    GravarCampoResumo(cabecalho, CampoResumoArquivo, resumoZip);
    // The CRC goes in after the last field and before scrambling; a field changed later would
    // leave it out of date.
    GravarCrcCabecalho(cabecalho);
    EmbaralharCabecalho(cabecalho);
    std::string midia = pasta + "/midia.zuv";
    FILE *m = fopen(midia.c_str(), "wb");
    // The media is laid out as header, record, archive, with nothing between them.
    fwrite(cabecalho, 1, sizeof cabecalho, m);
    fwrite(area.data(), 1, area.size(), m);
    // Computing the digest left the file at its end.
    rewind(z);
    while ((n = fread(bloco.data(), 1, bloco.size(), z)) > 0) fwrite(bloco.data(), 1, n, m);
    fclose(z);
    fclose(m);

    std::string nosso = pasta + "/nosso", deles = pasta + "/deles";
    const double Nenhum = 1e9;
    double lerNosso = Nenhum, testarNosso = Nenhum, md5sum = Nenhum, unzipT = Nenhum, unzipD = Nenhum;
    long rss = 0, rssDeles = 0;
    auto Melhor = [](double *melhor, double t) {
        if (t < *melhor) *melhor = t;
    };
    auto Maior = [](long *maior, long r) {
        if (r > *maior) *maior = r;
    };
    for (int rodada = 0; rodada < 3; rodada++) {
        // Both folders start empty in each round, so every extraction creates its files instead of
        // overwriting old ones.
        Executar({"rm", "-rf", nosso, deles}, nullptr);
        Executar({"mkdir", nosso, deles}, nullptr);
        long r;
        Melhor(&lerNosso, Executar({argv[0], "ler", midia, nosso}, &r));
        Maior(&rss, r);
        Melhor(&testarNosso, Executar({argv[0], "testar", midia, std::to_string(tamanho)}, &r));
        Maior(&rss, r);
        Melhor(&md5sum, Executar({"md5sum", midia}, &r));
        Maior(&rssDeles, r);
        Melhor(&unzipT, Executar({"unzip", "-qq", "-t", "-P", Senha, zipCaminho}, &r));
        // The peers run one after another, so their figure is the largest single process and not a
        // sum.
        Maior(&rssDeles, r);
        Melhor(&unzipD, Executar({"unzip", "-qq", "-o", "-P", Senha, zipCaminho, "-d", deles}, &r));
        Maior(&rssDeles, r);
    }
    // The folders of the last round are compared. If they differ no figures are printed, and the
    // temporary folder stays for inspection.
    if (system(("diff -r -q " + nosso + " " + deles).c_str()) != 0) {
        fprintf(stderr, "extracted folders differ (kept in %s)\n", pasta.c_str());
        return 1;
    }
    printf("media %d MB, %d members (every one with an expected MD5)\n", megabytes, membros);
    printf("DescompactaMidiaZuvEx (digests, test, verify, extract): %.2f s\n", lerNosso);
    printf("md5sum + unzip -d:                                      %.2f s\n", md5sum + unzipD);
    // The sums add the best time of each tool, which may come from different rounds. With 1.5 s
    // against 0.4 + 1.6 s the ratio is 0.75; below 1 the library is faster.
    printf("read and extract ratio: %.2f (against md5sum + unzip -t + unzip -d, %.2f s: %.2f)\n",
           lerNosso / (md5sum + unzipD), md5sum + unzipT + unzipD,
           lerNosso / (md5sum + unzipT + unzipD));
    printf("TestaMidiaZuv: %.2f s, unzip -t: %.2f s, ratio: %.2f\n", testarNosso, unzipT,
           testarNosso / unzipT);
    printf("peak RSS: %.1f MiB (peers: %.1f MiB)\n", rss / 1024.0, rssDeles / 1024.0);
    Executar({"rm", "-rf", pasta}, nullptr);
    return 0;
}
