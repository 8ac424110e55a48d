// MD5 of a 1 GiB file through CalcularMD5Arquivo against `openssl md5` on the
// same file, and CRC-32 through CalcularCrc32 against zlib's crc32 in this
// process. Prints the throughput ratios (ours / peer).
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "common/crc32.h"
#include "common/md5.h"

// Times two digest routines against their peers over identical bytes and exits with 0 when the
// results agree. main writes pseudo-random data to a temporary file, takes one untimed digest as
// the reference, then alternates the external command and the library call for three rounds,
// keeping the smallest time of each. The CRC half repeats the scheme on a buffer in memory. A
// mismatch does not stop the run; it changes the printed word and the exit status.
static double Agora() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec + t.tv_nsec / 1e9;
}

// A linear congruential generator modulo 2^32. Bits 16 to 23 are taken because the lowest bits of
// such a generator repeat after very few steps. The same seed gives the same bytes.
static void Preencher(unsigned char *p, size_t n, uint32_t semente) {
    uint32_t x = semente;
    for (size_t i = 0; i < n; i++) {
        x = x * 1103515245u + 12345u;
        p[i] = (unsigned char)(x >> 16);
    }
}

static std::string NossoMd5(const char *caminho) {
    FILE *f = fopen(caminho, "rb");
    if (!f) return "";
    unsigned char d[16];
    char t[33];
    int r = CalcularMD5Arquivo(f, d);
    fclose(f);
    return r == 0 ? FormatarResumoMD5(d, t) : "";
}

static std::string Md5OpenSsl(const char *caminho) {
    // With -r the digest comes first on the line, so its 32 hex digits can be cut from the start.
    std::string comando = std::string("openssl md5 -r '") + caminho + "'";
    FILE *p = popen(comando.c_str(), "r");
    if (!p) return "";
    char linha[256] = "";
    if (!fgets(linha, sizeof linha, p)) linha[0] = '\0';
    pclose(p);
    return std::string(linha).substr(0, 32);
}

int main() {
    const size_t GiB = (size_t)1 << 30;
    const size_t pedaco = (size_t)1 << 20;
    const char *base = getenv("TMPDIR");
    std::string modelo = std::string(base && *base ? base : "/tmp") + "/bench-md5-XXXXXX";
    // mkdtemp replaces the X's in place, so it needs a writable buffer ending in a null.
    std::vector<char> pasta(modelo.begin(), modelo.end());
    pasta.push_back('\0');
    if (!mkdtemp(pasta.data())) {
        perror("mkdtemp");
        return 1;
    }
    std::string caminho = std::string(pasta.data()) + "/dados.bin";

    std::vector<unsigned char> buffer(pedaco);
    FILE *f = fopen(caminho.c_str(), "wb");
    if (!f) {
        perror("fopen");
        return 1;
    }
    for (size_t i = 0; i < GiB / pedaco; i++) {
        // Seeds run from 1 to 1024, one for each 1 MiB piece, so the pieces are not copies of one
        // another.
        Preencher(buffer.data(), pedaco, (uint32_t)i + 1);
        fwrite(buffer.data(), 1, pedaco, f);
    }
    fclose(f);

    // Warm the page cache so both sides read from memory.
    std::string esperado = NossoMd5(caminho.c_str());
    double melhorNosso = 1e9, melhorPar = 1e9;
    bool iguais = true;
    for (int rodada = 0; rodada < 3; rodada++) {
        double t0 = Agora();
        std::string par = Md5OpenSsl(caminho.c_str());
        double t1 = Agora();
        std::string nosso = NossoMd5(caminho.c_str());
        double t2 = Agora();
        iguais = iguais && par == esperado && nosso == esperado;
        if (t1 - t0 < melhorPar) melhorPar = t1 - t0;
        if (t2 - t1 < melhorNosso) melhorNosso = t2 - t1;
    }
    unlink(caminho.c_str());
    rmdir(pasta.data());
    printf("MD5 1 GiB file: ours %.3f s (%.0f MB/s), openssl md5 %.3f s (%.0f MB/s), digests %s\n",
           melhorNosso, GiB / melhorNosso / 1e6, melhorPar, GiB / melhorPar / 1e6,
           iguais ? "agree" : "DIFFER");
    // Throughput is the inverse of time, so the peer's time goes on top: 2.0 s against our 1.6 s
    // gives 1.250, and above 1 ours is faster.
    printf("MD5 ratio (ours/openssl throughput): %.3f\n", melhorPar / melhorNosso);

    // CRC-32 over 1 GiB held in memory, in four passes of 256 MiB.
    const size_t quarto = GiB / 4;
    std::vector<unsigned char> memoria(quarto);
    Preencher(memoria.data(), quarto, 99);
    double melhorCrc = 1e9, melhorZlib = 1e9;
    bool crcIguais = true;
    for (int rodada = 0; rodada < 3; rodada++) {
        double t0 = Agora();
        uLong z = crc32_z(0, Z_NULL, 0);
        for (int i = 0; i < 4; i++) z = crc32_z(z, memoria.data(), quarto);
        double t1 = Agora();
        uint32_t r = 0xFFFFFFFFu;
        // The raw register passes from call to call, starting from all ones. zlib inverts inside
        // each call, hence the ~r in the comparison below.
        for (int i = 0; i < 4; i++) r = CalcularCrc32(memoria.data(), (int32_t)quarto, r);
        double t2 = Agora();
        crcIguais = crcIguais && (uint32_t)~r == (uint32_t)z;
        if (t1 - t0 < melhorZlib) melhorZlib = t1 - t0;
        if (t2 - t1 < melhorCrc) melhorCrc = t2 - t1;
    }
    printf("CRC-32 1 GiB: ours %.3f s (%.0f MB/s), zlib %.3f s (%.0f MB/s), registers %s\n",
           melhorCrc, GiB / melhorCrc / 1e6, melhorZlib, GiB / melhorZlib / 1e6,
           crcIguais ? "agree" : "DIFFER");
    printf("CRC-32 ratio (ours/zlib throughput): %.3f\n", melhorZlib / melhorCrc);
    return iguais && crcIguais ? 0 : 1;
}
